// Settings tabs when the service says no or answers otherwise than hoped, in the app's real main window
// against the scripted stand-in: a refused role change leaves the member's picker on the role the service
// holds; the report's hour shows the loaded one after a refusal and is sent again when picked again; a
// project added without a key closes its dialog and the project sheet takes a new name; the chat app's
// options follow the connector as it now is; a minimised window keeps the watcher of the setup command; a
// refused calendar target leaves the field on the service's one.

#include "design/BrandText.h"
#include "design/DialogCard.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/Row.h"
#include "design/SelectField.h"
#include "design/TokenLabel.h"
#include "integrations/CalendarsTab.h"
#include "integrations/CliWindow.h"
#include "integrations/ConnectorCard.h"
#include "integrations/IntegrationsTab.h"
#include "integrations/ProjectViews.h"
#include "integrations/model/IntegrationsModel.h"
#include "session/AppModel.h"
#include "settings/SettingsScreen.h"
#include "support/Await.h"
#include "support/MainWindowFixture.h"
#include "support/MenuPick.h"
#include "workspace/MembersPart.h"
#include "workspace/ReportTab.h"
#include "workspace/WorkspaceTab.h"

#include <QMenu>
#include <QTest>

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using standin::Recorded;
using standin::Reply;

namespace {

// The team workspace "Studio" is the current one.
std::string studioProfile() {
    std::string profile = shellProfile("owner");
    const std::string current = R"("workspace":{"id":"w1","name":"Personal","kind":"personal"})";
    profile.replace(profile.find(current), current.size(),
                    R"("workspace":{"id":"w2","name":"Studio","kind":"team"})");
    const std::string listed = R"({"id":"w2","name":"Studio Team"})";
    profile.replace(profile.find(listed), listed.size(), R"({"id":"w2","name":"Studio","kind":"team"})");
    return profile;
}

} // namespace

class SettingsRefusalsDisplay : public StandInWindowFixture {
protected:
    void SetUp() override {
        StandInWindowFixture::SetUp();
        service.on("GET", "/api/me", Reply::json(200, studioProfile()));
        service.on("GET", "/api/settings",
                   Reply::json(200, R"({"settings":{"name":"Studio","reportOn":false,"reportHour":"7",)"
                                    R"("timezone":"Europe/Paris"},"slack":false,"can_edit":true})"));
        service.on("GET", "/api/members",
                   Reply::json(200, R"({"members":[{"id":"acc-1","name":"Ada Lovelace","role":"owner"},)"
                                    R"({"id":"bea","name":"Bea Moreau","email":"bea@studio.example",)"
                                    R"("role":"member"}],"can_edit":true})"));
        // The chat app is connected but asks to be connected again until the user links their account.
        service.on("GET", "/api/connectors", [this](const Recorded&) {
            const bool fresh = linked;
            return Reply::json(200,
                               std::string(R"({"connectors":[{"kind":"slack","label":"Slack","scope":"team",)"
                                           R"("connected":true,"can_edit":true,"oauth":true,"again":)") +
                                   (fresh ? "false" : "true") + R"(,"linked":)" + (fresh ? "true" : "false") +
                                   R"(},{"kind":"google","label":"Google Calendar","scope":"personal",)"
                                   R"("calendar":true,"connected":true,"can_edit":true,"oauth":true}]})");
        });
        service.on("POST", "/api/link/slack", [this](const Recorded&) {
            linked = true;
            return Reply::json(200, R"({"ok":true})");
        });
        service.on("GET", "/api/rooms", Reply::json(200, R"({"rooms":[],"can_edit":true})"));
        service.on("GET", "/api/projects", [this](const Recorded&) {
            std::lock_guard lock(mutex);
            return Reply::json(200, R"({"projects":[)" + projects + R"(],"can_edit":true})");
        });
        service.on("PATCH", "/api/projects/:id", [this](const Recorded& request) {
            std::lock_guard lock(mutex);
            const std::string name =
                JSON::parse(QByteArray::fromStdString(request.body))["name"].text().toStdString();
            projects = R"({"id":"p1","name":")" + name + R"("})";
            return Reply::json(200, R"({"ok":true})");
        });
        service.on("GET", "/api/calendars",
                   Reply::json(200, R"({"connections":[{"kind":"google","label":"Google","calendars":[)"
                                    R"({"id":"a","name":"Work","on":true,"writable":true},)"
                                    R"({"id":"b","name":"Home","on":true,"writable":true}]}],)"
                                    R"("target":"google|a"})"));
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }

    // The handlers read this fixture's members: the service stops before they go.
    void TearDown() override {
        StandInWindowFixture::TearDown();
        service.stop();
    }

    template <typename T> T* open(const QString& key) {
        EXPECT_TRUE(model().openLink("tesquaar://settings?tab=" + key));
        T* tab = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            SettingsScreen* screen = shownScreen<SettingsScreen>();
            return screen && (tab = qobject_cast<T*>(screen->tabView()));
        }));
        return tab;
    }
    IntegrationsTab* openIntegrations() {
        IntegrationsTab* tab = open<IntegrationsTab>("integrations");
        EXPECT_TRUE(tab && spinUntil([&] {
                        return tab->model()->projectsLoaded() && !tab->model()->connectors().isEmpty();
                    }));
        return tab;
    }
    // The newest shown widget of type T whose accessible name is `name`.
    template <typename T = QAbstractButton> T* named(const QString& name) const {
        T* found = nullptr;
        spinUntil([&] {
            found = nullptr;
            for (T* w : window->findChildren<T*>())
                if (w->isVisible() && w->accessibleName() == name)
                    found = w;
            return found != nullptr;
        });
        return found;
    }
    // The title of the dialog on top; empty when none shows.
    QString dialogTitle() const {
        QString title;
        for (DialogCard* card : window->findChildren<DialogCard*>())
            if (card->isVisible())
                title = card->titleLabel()->text();
        return title;
    }
    // A footer button of a shown dialog.
    MButton* dialogButton(const QString& text) const {
        for (DialogCard* card : window->findChildren<DialogCard*>())
            if (card->isVisible() && card->footer())
                for (MButton* b : card->footer()->findChildren<MButton*>())
                    if (b->isVisible() && b->text() == text)
                        return b;
        return nullptr;
    }

    std::atomic<bool> linked{false};
    std::mutex mutex;
    std::string projects = R"({"id":"p1","name":"Atlas"})";
};

TEST_F(SettingsRefusalsDisplay, ARefusedRoleChangeLeavesThePickerOnTheRoleTheServiceHolds) {
    service.on("PATCH", "/api/members/:id",
               Reply::json(403, R"({"error":"Only the founder makes owners."})"));
    auto* tab = open<WorkspaceTab>("workspace");
    ASSERT_TRUE(tab);
    MembersPart* members = tab->members();
    SelectField* bea = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (Row* row : members->rows())
            if (row->titleLabel()->text() == "Bea Moreau")
                bea = row->findChild<SelectField*>();
        return bea && bea->isVisible();
    }));
    EXPECT_EQ(bea->currentLabel().toStdString(), "Member");

    pick(openMenuOf(bea), "Owner");
    ASSERT_TRUE(spinUntil([&] {
        return hasToast(
            QString::fromUtf8("The role of “Bea Moreau” wasn't changed. Only the founder makes owners."));
    })) << toastTexts().toStdString();
    EXPECT_EQ(service.last("PATCH", "/api/members/:id")->path, "/api/members/bea");
    // The list is read again and still says "member": the picker shows that, not the refused choice.
    ASSERT_TRUE(spinUntil([&] { return service.count("GET", "/api/members") >= 2; }));
    QCoreApplication::processEvents();
    SelectField* shown = nullptr;
    for (Row* row : members->rows())
        if (row->titleLabel()->text() == "Bea Moreau")
            shown = row->findChild<SelectField*>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->currentLabel().toStdString(), "Member");
    EXPECT_EQ(shown->value().toString().toStdString(), "member");
}

TEST_F(SettingsRefusalsDisplay, TheReportHourShowsWhatTheServiceHoldsAndIsSentAgainWhenPickedAgain) {
    service.on("PUT", "/api/settings", Reply::json(500, R"({"error":"The report is resting."})"));
    auto* tab = open<ReportTab>("report");
    ASSERT_TRUE(tab);
    ASSERT_TRUE(spinUntil([&] { return tab->hourField() && tab->hourField()->isVisible(); }));
    EXPECT_EQ(tab->hourField()->currentLabel().toStdString(), "07:00");

    // Refused: the field shows the loaded hour, and a toast says why.
    pick(openMenuOf(tab->hourField()), "09:00");
    ASSERT_TRUE(spinUntil([&] { return hasToast("Your settings weren't saved. The report is resting."); }))
        << toastTexts().toStdString();
    EXPECT_EQ(tab->hourField()->currentLabel().toStdString(), "07:00");
    EXPECT_EQ(service.last("PUT", "/api/settings")->body, R"({"report_hour":"9"})");

    // The hour shown, picked again, goes to the service again.
    service.on("PUT", "/api/settings", Reply::json(200, "{}"));
    service.clearLog();
    pick(openMenuOf(tab->hourField()), "07:00");
    ASSERT_TRUE(spinUntil([&] { return service.count("PUT", "/api/settings") == 1; }));
    EXPECT_EQ(service.last("PUT", "/api/settings")->body, R"({"report_hour":"7"})");
}

TEST_F(SettingsRefusalsDisplay, AProjectAddedWithoutAKeyClosesItsDialogAndTheSheetTakesANewName) {
    service.on("POST", "/api/projects", Reply::json(200, R"({"project":{"id":"p2","name":"Orbit"}})"));
    IntegrationsTab* tab = openIntegrations();
    ASSERT_TRUE(tab);
    click(named("Use the API instead"));
    InputField* name = named<InputField>("Name");
    ASSERT_TRUE(name);
    typeInto(name->editor(), "Orbit");
    click(named("Add"));
    ASSERT_TRUE(spinUntil([&] { return service.count("POST", "/api/projects") == 1; }));
    // Added: the dialog goes, so a second "Add" cannot make the project twice.
    ASSERT_TRUE(spinUntil([&] { return dialogTitle().isEmpty(); })) << dialogTitle().toStdString();
    EXPECT_EQ(service.count("POST", "/api/projects"), 1);
    waitForNoDialog();

    // Renamed from its sheet, the project's sheet is titled with the name the service now holds.
    ProjectRow* atlas = named<ProjectRow>("Atlas");
    ASSERT_TRUE(atlas);
    click(atlas);
    ASSERT_TRUE(spinUntil([&] { return dialogTitle() == "Atlas"; }));
    InputField* rename = named<InputField>("Name");
    ASSERT_TRUE(rename);
    typeInto(rename->editor(), "Atlas two");
    QTest::keyClick(rename->editor(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return named<ProjectRow>("Atlas two") != nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return dialogTitle() == "Atlas two"; })) << dialogTitle().toStdString();
}

TEST_F(SettingsRefusalsDisplay, TheChatAppsOptionsFollowTheConnectorAsItNowIs) {
    IntegrationsTab* tab = openIntegrations();
    ASSERT_TRUE(tab);
    ConnectorCard* slack = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (slack = shownChild<ConnectorCard>(
                    window, [](ConnectorCard* c) { return c->connector().kind == "slack"; }));
    }));
    click(slack);
    ASSERT_TRUE(spinUntil([&] { return dialogButton("Connect again") != nullptr; }));
    click(named<MButton>("Link my Slack"));
    ASSERT_TRUE(spinUntil([&] { return hasToast("Slack linked"); }));
    // Linked, the connector no longer asks to be connected again, and the open dialog says so.
    ASSERT_TRUE(spinUntil([&] { return dialogButton("Connect again") == nullptr; }));
    EXPECT_TRUE(dialogButton("Disconnect"));
}

TEST_F(SettingsRefusalsDisplay, AMinimisedWindowKeepsWatchingForTheNewProject) {
    service.on("POST", "/api/projects/setup", Reply::json(200, R"({"command":"npx tesquaar init tq_abc"})"));
    IntegrationsTab* tab = openIntegrations();
    ASSERT_TRUE(tab);
    tab->model()->setWatchTimes(std::chrono::milliseconds(200), std::chrono::milliseconds(60000));
    CliWindow* cli = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (cli = shownChild<CliWindow>(window)) && cli->commandButton(); }));
    click(cli->commandButton());
    ASSERT_TRUE(spinUntil([&] { return tab->model()->watching(); }));

    window->showMinimized();
    ASSERT_TRUE(spinUntil([&] { return window->isMinimized(); }));
    window->showNormal();
    activate();
    {
        std::lock_guard lock(mutex);
        projects += R"(,{"id":"p9","name":"Harbor"})";
    }
    ASSERT_TRUE(spinUntil([&] { return hasToast("Harbor connected"); }, 8000)) << toastTexts().toStdString();
}

TEST_F(SettingsRefusalsDisplay, ARefusedCalendarTargetLeavesTheFieldOnTheServicesOne) {
    service.on("PUT", "/api/calendars", Reply::json(500, R"({"error":"Calendars are resting."})"));
    CalendarsTab* tab = open<CalendarsTab>("calendars");
    ASSERT_TRUE(tab);
    ASSERT_TRUE(spinUntil([&] { return tab->targetField() && tab->targetField()->isVisible(); }));
    EXPECT_EQ(tab->targetField()->currentLabel().toStdString(), "Google, Work");

    pick(openMenuOf(tab->targetField()), "Google, Home");
    ASSERT_TRUE(spinUntil([&] {
        return hasToast("Where new events go wasn't saved. Calendars are resting.");
    })) << toastTexts().toStdString();
    EXPECT_EQ(service.last("PUT", "/api/calendars")->body, R"({"target":"google|b"})");
    EXPECT_EQ(tab->targetField()->currentLabel().toStdString(), "Google, Work");

    // The target shown, picked again, is sent again.
    service.clearLog();
    pick(openMenuOf(tab->targetField()), "Google, Work");
    ASSERT_TRUE(spinUntil([&] { return service.count("PUT", "/api/calendars") == 1; }));
    EXPECT_EQ(service.last("PUT", "/api/calendars")->body, R"({"target":"google|a"})");
}
