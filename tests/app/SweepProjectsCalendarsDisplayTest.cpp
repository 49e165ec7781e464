// The sweep of the coding-agent projects and their keys, of the calendars tab and of the calendar's events:
// each change refused by nolvar-service, tried again, answered late after the person left, and late at
// sign-out (see Sweep.h).
#include "app/IntegrationsSweep.h"
#include "calendar/CalendarScreen.h"
#include "calendar/EventForm.h"
#include "calendar/EventList.h"
#include "calendar/model/CalendarModel.h"
#include "client/Reading.h"
#include "design/Page.h"
#include "design/Popover.h"
#include "design/TimeField.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Builds the cases for projects, their keys and the calendars tab, all run on one fixture. Entries
// 0 and 1 of the attempt tables are the same so that the retry repeats the refused change. The
// project callbacks first look for a form or sheet left open and open one only if there is none.
std::vector<SweepCase> projectAndCalendarCases() {
    std::vector<SweepCase> all;
    {
        SweepCase c;
        c.name = "Add a project";
        c.method = "POST";
        c.path = "/api/projects";
        c.open = openIntegrations;
        c.change = [](Sweep& s, int attempt) {
            static const char* const names[] = {"Orbit", "Orbit", "Comet", "Nova"};
            // The accessible name "Name" isn't enough, as the sheet of an existing project has
            // such a field too. The placeholder "Acme app" picks out the field for adding.
            InputField* name = shownChild<InputField>(s.window, [](InputField* f) {
                return f->accessibleName() == "Name" && f->editor()->placeholderText() == "Acme app";
            });
            if (!name) {
                s.clickNamed(QStringLiteral("Use the API instead"));
                // The lookup assigns name inside the wait, so when the assertion passes the
                // pointer is set and belongs to the form that has just appeared.
                ASSERT_TRUE(spinUntil([&] {
                    return (name = shownChild<InputField>(s.window, [](InputField* f) {
                                return f->accessibleName() == "Name" &&
                                       f->editor()->placeholderText() == "Acme app";
                            }));
                }));
            }
            // The retry finds "Orbit" still typed and only clicks Add. Later attempts need new
            // names and type over what is there.
            if (name->text() != names[attempt])
                typeInto(name->editor(), names[attempt]);
            s.clickNamed<MButton>(QStringLiteral("Add"));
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
            // The opposite test of the one used when adding: a "Name" field without the "Acme app"
            // placeholder belongs to an open project sheet.
            InputField* name = shownChild<InputField>(s.window, [](InputField* f) {
                return f->accessibleName() == "Name" && f->editor()->placeholderText() != "Acme app";
            });
            if (!name) {
                // The current name is asked for at each attempt and not written out, because this
                // case changes it: after the retry the row is called "Billing v2". Index 1 is the
                // second project, counting from 0.
                s.clickNamed<ProjectRow>(projectName(s, 1));
                ASSERT_TRUE(spinUntil([&] {
                    return (name = shownChild<InputField>(s.window, [](InputField* f) {
                                return f->accessibleName() == "Name" &&
                                       f->editor()->placeholderText() != "Acme app";
                            }));
                }));
            }
            if (name->text() != names[attempt])
                typeInto(name->editor(), names[attempt]);
            s.clickNamed<MButton>(QStringLiteral("Done"));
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
                // Two buttons can read "Remove" at once, the sheet's and the one that confirms.
                // Only the confirming one has the danger variant, so leaving that out finds the
                // sheet's.
                return shownChild<MButton>(s.window, [](MButton* b) {
                    return b->text() == "Remove" && b->variant() != ButtonVariant::danger;
                });
            };
            // The oldest project left: the first two tries aim at the same one.
            if (!sheetRemove())
                s.clickNamed<ProjectRow>(projectName(s, 0));
            MButton* remove = nullptr;
            // Looked up again in a wait, since the sheet may have been asked for only a moment
            // ago.
            ASSERT_TRUE(spinUntil([&] { return (remove = sheetRemove()); }));
            click(remove);
            MButton* confirm = nullptr;
            // The first click only asks for confirmation. The wait is for the danger button, so
            // the sheet's own button can't be clicked a second time by mistake.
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
        // The string is shared because the case and its callbacks are copied into the vector and
        // copied again by gtest. Had open and held each captured a string by value, held would
        // compare with one that open never filled.
        c.open = [keyAtOpen](Sweep& s) {
            openIntegrations(s);
            *keyAtOpen =
                s.query("SELECT key_digest FROM agent_projects WHERE space = 'team-studio' ORDER BY made");
        };
        c.change = [](Sweep& s, int) {
            // A sheet still open from the attempt before already offers "New key"; clicking the
            // project's row is needed only when it doesn't.
            if (!s.named<MButton>(QStringLiteral("New key"), 0))
                s.clickNamed<ProjectRow>(projectName(s, 0));
            s.clickNamed<MButton>(QStringLiteral("New key"));
            s.clickNamed<MButton>(QStringLiteral("Make a new key"));
        };
        c.shown = [](Sweep& s) {
            // Looks for a line whose text begins with "tq_", so another SecretLine on the page
            // doesn't count as a new key.
            return shownChild<SecretLine>(s.window, [](SecretLine* l) { return l->text().startsWith("tq_"); })
                       ? QStringLiteral("new key")
                       : QStringLiteral("same key");
        };
        c.held = [keyAtOpen](Sweep& s) {
            // Compares with the digest that open stored. Both use the same query, ordering
            // included, so a change to one has to be made to the other or different projects could
            // be compared.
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
        c.change = [](Sweep& s, int) { s.clickNamed<MSwitch>(QStringLiteral("Family")); };
        c.shown = [](Sweep& s) {
            MSwitch* family = s.named<MSwitch>(QStringLiteral("Family"), 0);
            return family ? Sweep::onOff(family->isChecked()) : QStringLiteral("no switch");
        };
        c.held = [](Sweep& s) {
            // The calendars are searched by id, not by position. If "family" isn't stored at all
            // the result is "none", which differs from a calendar that is switched off.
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
        c.method = "PUT";
        c.path = "/api/calendars";
        c.open = openCalendars;
        c.change = [](Sweep& s, int attempt) {
            // Picking the target already in force would change nothing, so the choice alternates:
            // Family for the first two attempts, Work for the third, then Family again.
            static const char* const targets[] = {"Work account, Family", "Work account, Family",
                                                  "Work account, Work", "Work account, Family"};
            SelectField* field = tab<CalendarsTab>(s)->targetField();
            // The field itself isn't the thing to click: the button inside it opens the list that
            // pick then chooses from.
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

// This file's cases under a suite name of their own, apart from the other sweep of the same places.
class ProjectsAndCalendarsSweep : public IntegrationsSweep {};

TEST_P(ProjectsAndCalendarsSweep, RefusedLateAndCutOff) {
    run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(ProjectsAndCalendars, ProjectsAndCalendarsSweep,
                         ::testing::ValuesIn(projectAndCalendarCases()), sweepCaseName);

} // namespace

namespace {

// ---- The calendar's events --------------------------------------------------------------------------------

CalendarScreen* calendar(Sweep& s) {
    // Can be null while another place is on screen; openCalendar tests for that, and the helpers
    // below need it to have succeeded.
    return s.shownScreen<CalendarScreen>();
}

void openCalendar(Sweep& s) {
    s.openFromSidebar(QStringLiteral("Calendar"));
    // Loaded events, the calendars' own answer and at least one drawn row are separate conditions,
    // and the wait needs them together. It is also given a limit of its own, 15000.
    ASSERT_TRUE(spinUntil(
        [&] {
            return calendar(s) && calendar(s)->model()->loaded() &&
                   calendar(s)->model()->calendars().isObject() && !calendar(s)->list()->rowTexts().isEmpty();
        },
        15000));
}

// The events of the sweep as the list shows them and as the service holds them: "title at start".
QString shownEvents(Sweep& s) {
    QStringList events;
    for (const CalendarDay& day : calendar(s)->list()->days())
        for (const JSON& item : day.items) {
            const QString title = readText(item["title"]);
            // Events that don't belong to the sweep are passed over, so other entries in the
            // calendar can't upset the comparison. The first 16 characters keep the date and the
            // minutes: "2030-01-02T09:00:00" becomes "2030-01-02T09:00".
            if (title.startsWith(QStringLiteral("Sweep")))
                events.append(title + " at " + readText(item["start_at"]).left(16));
        }
    events.sort();
    return events.join(QStringLiteral(", "));
}
QString heldEvents(Sweep& s) {
    // Must give the same text as shownEvents: the same prefix, the same " at " and the same 16
    // characters, with substr counting from 1. Sorting by the finished text matches the sort
    // there.
    return s.column("SELECT title || ' at ' || substr(start_at, 1, 16) FROM events WHERE removed = 0 AND "
                    "title LIKE 'Sweep%' ORDER BY 1");
}

// Clicks the row of the event with this title; its editor opens.
void openEvent(Sweep& s, const QString& title) {
    CalendarScreen* shown = calendar(s);
    EventList* list = shown->list();
    // The day index and the item index are kept because rowRect is asked by both. The first row
    // with the title is opened and the search ends there.
    for (int d = 0; d < list->days().size(); ++d) {
        const JSONArray& items = list->days()[d].items;
        for (int i = 0; i < int(items.size()); ++i) {
            if (readText(items[size_t(i)]["title"]) != title)
                continue;
            const QPoint centre =
                list->mapTo(shown->page()->widget(), list->rowRect(d, i).center().toPoint());
            // The margin of 200 leaves room above and below the row's centre, so the row doesn't
            // end up right at the edge of the page.
            shown->page()->ensureVisible(0, centre.y(), 0, 200);
            // The row is measured again after the scroll.
            ASSERT_TRUE(spinUntil(
                [&] { return list->visibleRegion().contains(list->rowRect(d, i).center().toPoint()); }));
            QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(d, i).center().toPoint());
            ASSERT_TRUE(spinUntil([&] { return shown->editor() && shown->editor()->isVisible(); }));
            return;
        }
    }
    // Reached only when no day holds the title. FAIL returns from this helper alone, so callers
    // check HasFatalFailure before they touch the editor.
    FAIL() << "no row for " << title.toStdString();
}

void typeTime(TimeField* field, const QString& clock) {
    click(field->editor());
    // Selects the old time so that the new one replaces it; otherwise the digits would be added to
    // what is there. The Return at the end hands the typed time to the field.
    QTest::keyClick(field->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field->editor(), clock);
    QTest::keyClick(field->editor(), Qt::Key_Return);
}

EventForm* openEditor(CalendarScreen* shown) {
    EventForm* form = shown->editor();
    // A hidden editor counts as none, so callers open a fresh one and don't type into a form that
    // nobody sees.
    return form && form->isVisible() ? form : nullptr;
}

std::vector<SweepCase> eventCases() {
    std::vector<SweepCase> all;
    {
        SweepCase c;
        c.name = "Add an event";
        c.method = "POST";
        c.path = "/api/events";
        c.open = openCalendar;
        c.change = [](Sweep& s, int attempt) {
            static const char* const titles[] = {"Sweep launch", "Sweep launch", "Sweep retro",
                                                 "Sweep party"};
            CalendarScreen* shown = calendar(s);
            // The editor is expected to stay open after a refusal, and the retry then goes on with
            // it. A new one is opened only when none is visible.
            if (!openEditor(shown)) {
                click(shown->newButton());
                ASSERT_TRUE(spinUntil([&] { return openEditor(shown); }));
            }
            EventForm* form = shown->editor();
            if (form->titleField()->text() != titles[attempt])
                typeInto(form->titleField()->editor(), titles[attempt]);
            // The draft is compared, not the field's text, since it holds the time the form has
            // taken over. A retry whose draft already says 10:00 leaves the field alone.
            if (form->draft().time != "10:00")
                typeTime(form->fromField(), "10:00");
            click(form->saveButton());
        };
        c.shown = shownEvents;
        c.held = heldEvents;
        c.typed = [](Sweep& s) {
            EventForm* form = openEditor(calendar(s));
            return form ? form->titleField()->text() : QStringLiteral("<closed>");
        };
        c.typedText = QStringLiteral("Sweep launch");
        c.records = [](Sweep& s) {
            // Counts live events with the first title, so a retry that stored the event a second
            // time would give 2.
            return std::stoi(
                s.query("SELECT COUNT(*) FROM events WHERE title = 'Sweep launch' AND removed = 0"));
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Move an event";
        c.method = "PATCH";
        c.path = "/api/events/:id";
        c.open = openCalendar;
        c.change = [](Sweep& s, int attempt) {
            static const char* const clocks[] = {"14:00", "14:00", "15:00", "16:30"};
            CalendarScreen* shown = calendar(s);
            // The event is found by its title at each attempt, which works because this case
            // changes only the start time.
            if (!openEditor(shown))
                openEvent(s, QStringLiteral("Sweep review"));
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            EventForm* form = shown->editor();
            if (form->draft().time != clocks[attempt])
                typeTime(form->fromField(), clocks[attempt]);
            // Saving before the draft has taken over the typed time would send the old one, so the
            // callback waits for it.
            ASSERT_TRUE(spinUntil([&] { return form->draft().time == clocks[attempt]; }));
            click(form->saveButton());
        };
        c.shown = shownEvents;
        c.held = heldEvents;
        c.typed = [](Sweep& s) {
            EventForm* form = openEditor(calendar(s));
            // Reads the time from the draft, in the same "14:00" form as typedText.
            return form ? form->draft().time : QStringLiteral("<closed>");
        };
        c.typedText = QStringLiteral("14:00");
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Remove an event";
        c.method = "DELETE";
        c.path = "/api/events/:id";
        c.open = openCalendar;
        c.change = [](Sweep& s, int attempt) {
            // The retry needs "Sweep review" again, and the late attempts take the two other
            // events that arrange inserts, as a removed one has no row to click.
            static const char* const titles[] = {"Sweep review", "Sweep review", "Sweep lunch", "Sweep demo"};
            CalendarScreen* shown = calendar(s);
            if (!openEditor(shown))
                openEvent(s, titles[attempt]);
            // openEvent may have failed and still returned here; without this check the next line
            // could use an editor that isn't there.
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            click(shown->editor()->removeButton());
        };
        c.shown = shownEvents;
        c.held = heldEvents;
        all.push_back(c);
    }
    return all;
}

class EventsSweep : public Sweep {
protected:
    void arrange() override {
        // Tomorrow's date puts the events ahead of the present moment at whatever hour the test
        // runs. A fixed date would slip into the past.
        const std::string tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate).toStdString();
        // The six placeholders are filled in order, a start and an end for each event, so the
        // values must stay in pairs: 09:00 to 10:00 for the review, 12:00 to 13:00 for the lunch,
        // 16:00 to 17:00 for the demo.
        ASSERT_TRUE(service->database().exec(
            "INSERT INTO events (id, account, title, start_at, end_at) VALUES "
            "('e-review', 'local', 'Sweep review', ?, ?), ('e-lunch', 'local', 'Sweep lunch', ?, ?), "
            "('e-demo', 'local', 'Sweep demo', ?, ?)",
            {tomorrow + "T09:00", tomorrow + "T10:00", tomorrow + "T12:00", tomorrow + "T13:00",
             tomorrow + "T16:00", tomorrow + "T17:00"}));
        Start start;
        start.size = QSize(1280, 900);
        // Comes after the insert, so that the events are stored before the app first asks for
        // them.
        startApp(start);
    }
};

TEST_P(EventsSweep, RefusedLateAndCutOff) {
    run(GetParam());
}

// These cases run on EventsSweep because they need its rows in the events table, which the project
// and calendar cases above don't use.
INSTANTIATE_TEST_SUITE_P(Events, EventsSweep, ::testing::ValuesIn(eventCases()), sweepCaseName);

} // namespace
