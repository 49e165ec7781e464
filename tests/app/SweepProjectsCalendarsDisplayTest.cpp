// The sweep of the coding-agent projects and their keys, and of the calendars tab: each change refused by
// nolvar-service, tried again, answered late after the person left, and late at sign-out (see Sweep.h).
#include "app/IntegrationsSweep.h"

using namespace nolvar;
using namespace nolvar::test;

namespace {

std::vector<SweepCase> cases() {
    std::vector<SweepCase> all;
    {
        SweepCase c;
        c.name = "Add a project";
        c.method = "POST";
        c.path = "/api/projects";
        c.open = openIntegrations;
        c.change = [](Sweep& s, int attempt) {
            static const char* const names[] = {"Orbit", "Orbit", "Comet", "Nova"};
            InputField* name = shownChild<InputField>(s.window, [](InputField* f) {
                return f->accessibleName() == "Name" && f->editor()->placeholderText() == "Acme app";
            });
            if (!name) {
                click(s.named(QStringLiteral("Use the API instead")));
                ASSERT_TRUE(spinUntil([&] {
                    return (name = shownChild<InputField>(s.window, [](InputField* f) {
                                return f->accessibleName() == "Name" &&
                                       f->editor()->placeholderText() == "Acme app";
                            }));
                }));
            }
            if (name->text() != names[attempt])
                typeInto(name->editor(), names[attempt]);
            click(s.named<MButton>(QStringLiteral("Add")));
        };
        c.shown = shownProjects;
        c.held = heldProjects;
        c.typed = [](Sweep& s) {
            InputField* name = shownChild<InputField>(s.window, [](InputField* f) {
                return f->accessibleName() == "Name" && f->editor()->placeholderText() == "Acme app";
            });
            return name ? name->text() : QStringLiteral("<closed>");
        };
        c.typedText = QStringLiteral("Orbit");
        c.records = [](Sweep& s) {
            return std::stoi(s.query("SELECT COUNT(*) FROM agent_projects WHERE name = 'Orbit'"));
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Rename a project";
        c.method = "PATCH";
        c.path = "/api/projects/:id";
        c.open = openIntegrations;
        c.change = [](Sweep& s, int attempt) {
            static const char* const names[] = {"Billing v2", "Billing v2", "Billing v3", "Billing v4"};
            InputField* name = shownChild<InputField>(s.window, [](InputField* f) {
                return f->accessibleName() == "Name" && f->editor()->placeholderText() != "Acme app";
            });
            if (!name) {
                click(s.named<ProjectRow>(projectName(s, 1)));
                ASSERT_TRUE(spinUntil([&] {
                    return (name = shownChild<InputField>(s.window, [](InputField* f) {
                                return f->accessibleName() == "Name" &&
                                       f->editor()->placeholderText() != "Acme app";
                            }));
                }));
            }
            if (name->text() != names[attempt])
                typeInto(name->editor(), names[attempt]);
            click(s.named<MButton>(QStringLiteral("Done")));
        };
        c.shown = shownProjects;
        c.held = heldProjects;
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Remove a project";
        c.method = "DELETE";
        c.path = "/api/projects/:id";
        c.open = openIntegrations;
        c.change = [](Sweep& s, int) {
            // The project's sheet stays open after a refusal.
            const auto sheetRemove = [&] {
                return shownChild<MButton>(s.window, [](MButton* b) {
                    return b->text() == "Remove" && b->variant() != ButtonVariant::danger;
                });
            };
            // The oldest project left: the first two tries aim at the same one.
            if (!sheetRemove())
                click(s.named<ProjectRow>(projectName(s, 0)));
            MButton* remove = nullptr;
            ASSERT_TRUE(spinUntil([&] { return (remove = sheetRemove()); }));
            click(remove);
            MButton* confirm = nullptr;
            ASSERT_TRUE(spinUntil([&] {
                return (confirm = shownChild<MButton>(s.window, [](MButton* b) {
                            return b->text() == "Remove" && b->variant() == ButtonVariant::danger;
                        }));
            }));
            click(confirm);
        };
        c.shown = shownProjects;
        c.held = heldProjects;
        all.push_back(c);
    }
    {
        // Whether the key changed since the tab opened: the service's digest, and the key shown once.
        auto keyAtOpen = std::make_shared<std::string>();
        SweepCase c;
        c.name = "A project's new key";
        c.method = "POST";
        c.path = "/api/projects/:id/key";
        c.open = [keyAtOpen](Sweep& s) {
            openIntegrations(s);
            *keyAtOpen =
                s.query("SELECT key_digest FROM agent_projects WHERE space = 'team-studio' ORDER BY made");
        };
        c.change = [](Sweep& s, int) {
            if (!s.named<MButton>(QStringLiteral("New key"), 0))
                click(s.named<ProjectRow>(projectName(s, 0)));
            click(s.named<MButton>(QStringLiteral("New key")));
            click(s.named<MButton>(QStringLiteral("Make a new key")));
        };
        c.shown = [](Sweep& s) {
            return shownChild<SecretLine>(s.window, [](SecretLine* l) { return l->text().startsWith("tq_"); })
                       ? QStringLiteral("new key")
                       : QStringLiteral("same key");
        };
        c.held = [keyAtOpen](Sweep& s) {
            return s.query(
                       "SELECT key_digest FROM agent_projects WHERE space = 'team-studio' ORDER BY made") ==
                           *keyAtOpen
                       ? QStringLiteral("same key")
                       : QStringLiteral("new key");
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Switch a calendar";
        c.method = "PATCH";
        c.path = "/api/calendars";
        c.open = openCalendars;
        c.change = [](Sweep& s, int) { click(s.named<MSwitch>(QStringLiteral("Family"))); };
        c.shown = [](Sweep& s) {
            MSwitch* family = s.named<MSwitch>(QStringLiteral("Family"), 0);
            return family ? Sweep::onOff(family->isChecked()) : QStringLiteral("no switch");
        };
        c.held = [](Sweep& s) {
            for (const auto& calendar : storedCalendars(s))
                if (calendar.toObject().value("id").toString() == "family")
                    return Sweep::onOff(calendar.toObject().value("on").toBool());
            return QStringLiteral("none");
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Where new events go";
        c.knownFault =
            "The calendar target field keeps a refused choice: SelectField keeps the pick and nothing "
            "reloads (mended on fail42)";
        c.method = "PUT";
        c.path = "/api/calendars";
        c.open = openCalendars;
        c.change = [](Sweep& s, int attempt) {
            static const char* const targets[] = {"Work account, Family", "Work account, Family",
                                                  "Work account, Work", "Work account, Family"};
            SelectField* field = tab<CalendarsTab>(s)->targetField();
            click(field->findChild<QAbstractButton*>());
            pick(targets[attempt]);
        };
        c.shown = [](Sweep& s) { return tab<CalendarsTab>(s)->targetField()->value().toString(); };
        c.held = [](Sweep& s) {
            return QString::fromStdString(
                s.query("SELECT target FROM calendar_connections WHERE kind = 'google'"));
        };
        all.push_back(c);
    }
    return all;
}

TEST_P(IntegrationsSweep, RefusedLateAndCutOff) {
    run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(ProjectsAndCalendars, IntegrationsSweep, ::testing::ValuesIn(cases()),
                         sweepCaseName);

} // namespace
