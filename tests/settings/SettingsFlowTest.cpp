// The settings' models and tabs against the scripted stand-in: what they send, in which order, and what
// they show when the service fails.

#include "client/TokenStore.h"
#include "design/Compact.h"
#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/Row.h"
#include "design/SelectField.h"
#include "design/TokenLabel.h"
#include "session/AppModel.h"
#include "settings/AccountTab.h"
#include "settings/ProfileCard.h"
#include "settings/SettingsScreen.h"
#include "settings/TabLink.h"
#include "settings/kit/CopyLine.h"
#include "settings/kit/RoutinesPart.h"
#include "settings/kit/SettingsLines.h"
#include "settings/kit/ZoneField.h"
#include "settings/model/SpaceSettings.h"
#include "shell/ShellFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>
#include <mutex>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Flattens the request log to "METHOD path" strings in the order the service recorded them, so a
// test can compare a whole sequence in one step. Analytics calls are left out because they aren't
// part of the sequences the tests pin down. The path is the one really sent, with its ids, and not
// the ":id" pattern of a handler.
std::vector<std::string> calls(const standin::StandIn& service) {
    std::vector<std::string> out;
    for (const auto& r : service.requests())
        if (r.path != "/api/analytics")
            out.push_back(r.method + " " + r.path);
    return out;
}

// Gives the texts in the order the model holds them. No test clears the toasts between its steps,
// so a step that must stay silent is checked by the list being unchanged, and later steps look at
// the last entry.
QStringList toastTexts(AppModel& app) {
    QStringList texts;
    for (const auto& t : app.toasts().items())
        texts.append(t.text);
    return texts;
}

// Uses isHidden and not isVisible: a row inside a tab that was never shown isn't visible, yet it
// isn't hidden either, and some tests read the lists of such a tab.
QStringList rowTitles(QWidget* list) {
    QStringList titles;
    for (Row* row : list->findChildren<Row*>())
        if (!row->isHidden())
            titles.append(row->titleLabel()->text());
    return titles;
}

// A fixed zone with the automatic flag off, so a profile card that loads this shows "Europe/Paris"
// and not the automatic entry.
const std::string settingsReply =
    R"({"settings":{"timezone":"Europe/Paris","timezoneAuto":false},"can_edit":true})";

} // namespace

// Signs in before each test and then empties the request log, so counts and sequences start at the
// test's own first request.
class SettingsFlow : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        signInAs();
        // Must come after signInAs, or requests sent while signing in would be counted by the
        // tests that compare the log or wait for a number of requests.
        service.clearLog();
    }
};

// Follows one SpaceSettings through load, save, quiet save, failed save and failed load. The
// handlers are swapped between the steps while the object keeps its state, so the order of the
// steps matters.
TEST_F(SettingsFlow, SpaceSettingsSavesThenRefreshesReloadsAndSaysSaved) {
    service.on("GET", "/api/settings", standin::Reply::json(200, settingsReply));
    service.on("PUT", "/api/settings", standin::Reply::json(200, "{}"));
    SpaceSettings settings;
    // Before any reply has been read, editing is refused.
    EXPECT_FALSE(settings.canEdit());
    ASSERT_TRUE(awaitVoid(settings.load("w2")));
    EXPECT_TRUE(settings.canEdit());
    // The space given to load travels as a header, not in the path.
    EXPECT_EQ(service.last("GET", "/api/settings")->header("x-nolvar-space"), "w2");
    service.clearLog();

    // await wraps the save's own bool in an optional, so two things are checked: that a result
    // came at all, and that it was true.
    const auto saved = await(settings.save(JSON::object({{"report_on", true}}), *model));
    ASSERT_TRUE(saved && *saved);
    EXPECT_EQ(calls(service),
              (std::vector<std::string>{"PUT /api/settings", "GET /api/me", "GET /api/settings"}));
    // The body holds just the changed key, not the whole settings object.
    EXPECT_EQ(service.last("PUT", "/api/settings")->body, R"({"report_on":true})");
    EXPECT_EQ(toastTexts(*model), QStringList{"Saved"});

    // Quiet saves say nothing; a failed save shows its error and gives false.
    ASSERT_TRUE(await(settings.save(JSON::object({{"report_hour", 9}}), *model, true)).value_or(false));
    // Still one entry: the first save's toast is in the list, and the quiet one added nothing.
    EXPECT_EQ(toastTexts(*model), QStringList{"Saved"});
    service.on("PUT", "/api/settings", standin::Reply::json(400, R"({"error":"No."})"));
    // The last argument asks for quiet, which mutes the success toast but not the error.
    // value_or(true) makes a save that gave no result fail this expectation instead of passing as
    // false.
    EXPECT_FALSE(await(settings.save(JSON::object({{"report_hour", 9}}), *model, true)).value_or(true));
    EXPECT_EQ(toastTexts(*model).last(), "Your settings weren't saved. No.");

    // A later failed load keeps the reply; a first failed load leaves an empty object.
    service.on("GET", "/api/settings", standin::Reply::json(500, "{}"));
    ASSERT_TRUE(awaitVoid(settings.load("w2")));
    // The reply of the failed load has no can_edit, so a true here can come only from the earlier
    // reply.
    EXPECT_TRUE(settings.canEdit());
    SpaceSettings fresh;
    // An empty space id sends no space header at all, rather than an empty one.
    ASSERT_TRUE(awaitVoid(fresh.load("")));
    EXPECT_EQ(fresh.data(), JSON(JSONObject()));
    EXPECT_FALSE(service.last("GET", "/api/settings")->header("x-nolvar-space").has_value());
}

// Feeds replies straight into setData, with no request, to pin down how the flag is read.
TEST_F(SettingsFlow, CanEditReadsTheFlagLeniently) {
    // The number 2 counts as true and so does the text "TRUE" or "1", but the text "yes" doesn't.
    // A null, a missing key and a reply that isn't an object all give false, so an odd reply locks
    // the settings instead of opening them.
    const QList<std::pair<std::string, bool>> cases = {
        {R"({"can_edit":"TRUE"})", true},
        {R"({"can_edit":1})", true},
        {R"({"can_edit":2})", true},
        {R"({"can_edit":"yes"})", false},
        {R"({"can_edit":0})", false},
        {R"({"can_edit":null})", false},
        {R"({})", false},
        {R"([true])", false},
        {R"({"can_edit":"1"})", true},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        SpaceSettings settings;
        settings.setData(JSON::parse(QByteArray::fromStdString(body)));
        EXPECT_EQ(settings.canEdit(), expected);
    }
}

// Runs three saves on the same card: both parts changed, then the zone alone, then a profile
// change that fails. Each one clears the log first, so its requests can be compared on their own.
TEST_F(SettingsFlow, ProfileCardSavesTheProfileThenTheZoneThenRefreshes) {
    service.on("GET", "/api/settings", standin::Reply::json(200, settingsReply));
    service.on("PUT", "/api/settings", standin::Reply::json(200, "{}"));
    service.on("PATCH", "/api/me", standin::Reply::json(200, shellProfile()));
    ProfileCard card(*model);
    // The constructor starts the load, so the fields can be checked only once the card says it is
    // loaded.
    ASSERT_TRUE(spinUntil([&] { return card.isLoaded(); }));
    EXPECT_EQ(card.nameField()->text(), "Ada Lovelace");
    EXPECT_EQ(card.zoneField()->value(), "Europe/Paris");
    EXPECT_EQ(service.last("GET", "/api/settings")->header("x-nolvar-space"), "p1");
    // Nothing differs from the stored values yet, so there is nothing to save.
    EXPECT_FALSE(card.saveButton()->isEnabled());

    // Typing the stored name back leaves nothing to save.
    card.nameField()->setText("Ada");
    EXPECT_TRUE(card.saveButton()->isEnabled());
    card.nameField()->setText("Ada Lovelace");
    EXPECT_FALSE(card.saveButton()->isEnabled());

    // One character over the limit: 31 go in and 30 stay. The PATCH body further down carries the
    // same 30.
    card.pronounsField()->setText(QString(31, QLatin1Char('x')));
    EXPECT_EQ(card.pronounsField()->text().size(), 30);
    card.nameField()->setText("Ada L.");
    card.zoneField()->setValue("Asia/Kolkata");
    service.clearLog();
    // The second argument is the zone in place before the edit: "Europe/Paris" here,
    // "Asia/Kolkata" in the next save, and an empty string once the zone is automatic.
    ASSERT_TRUE(await(card.save(*model->me(), "Europe/Paris")).has_value());
    // The profile goes first, then the zone, and both reads come after the two writes, so they
    // bring back what was saved.
    EXPECT_EQ(calls(service), (std::vector<std::string>{"PATCH /api/me", "PUT /api/settings", "GET /api/me",
                                                        "GET /api/settings"}));
    EXPECT_EQ(service.last("PATCH", "/api/me")->body,
              R"({"name":"Ada L.","pronouns":"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"})");
    // Both sides are compared as parsed JSON, not as text. A zone chosen by hand is sent with the
    // mark "off".
    EXPECT_EQ(JSON::parse(QByteArray::fromStdString(service.last("PUT", "/api/settings")->body)),
              JSON::object({{"timezone", "Asia/Kolkata"}, {"timezone_auto", "off"}}));
    EXPECT_EQ(service.last("PUT", "/api/settings")->header("x-nolvar-space"), "p1");
    EXPECT_EQ(toastTexts(*model), QStringList{"Saved"});

    // Only the zone, set back to automatic: no profile change, this computer's zone with an empty mark.
    service.clearLog();
    card.zoneField()->setValue("");
    ASSERT_TRUE(await(card.save(*model->me(), "Asia/Kolkata")).has_value());
    EXPECT_EQ(service.count("PATCH", "/api/me"), 0);
    // The field's own value is empty for the automatic entry, so the zone of this computer is sent
    // in its place. Asking systemZone for the expected value lets the test run on a computer in
    // any zone.
    EXPECT_EQ(
        service.last("PUT", "/api/settings")->body,
        JSON::object({{"timezone", ZoneField::systemZone()}, {"timezone_auto", ""}}).encoded().toStdString());

    // A failed profile change stops before the zone.
    service.clearLog();
    service.on("PATCH", "/api/me", standin::Reply::json(500, R"({"error":"Down."})"));
    card.nameField()->setText("Someone");
    card.zoneField()->setValue("Asia/Kolkata");
    ASSERT_TRUE(await(card.save(*model->me(), "")).has_value());
    // Neither the zone nor the two reads follow a failed PATCH.
    EXPECT_EQ(calls(service), std::vector<std::string>{"PATCH /api/me"});
    // It names the name it carried.
    EXPECT_EQ(toastTexts(*model).last(), QString::fromUtf8("“Someone” wasn't saved. Down."));
}

// The user saves a new name and time zone and switches tab while the name is on its way: the card is gone,
// and both changes still land, then the profile refreshes and the toast says so.
TEST_F(SettingsFlow, ASwitchOfTabDuringAProfileSaveLandsBothChanges) {
    service.on("GET", "/api/settings", standin::Reply::json(200, settingsReply));
    service.on("PUT", "/api/settings", standin::Reply::json(200, "{}"));
    // The 300 ms delay leaves time to switch tabs while the PATCH is unanswered.
    service.on("PATCH", "/api/me", delayed(200, shellProfile("member", "[]", false, "Ada L."), 300));
    QWidget window;
    window.resize(1200, 800);
    SettingsScreen screen(*model, "account", {}, &window);
    auto* tab = qobject_cast<AccountTab*>(screen.tabView());
    ASSERT_TRUE(tab);
    // A QPointer turns null when its object is destroyed, which lets the test prove below that the
    // card is really gone.
    QPointer<ProfileCard> card = tab->profileCard();
    // The tab's own reads have landed, so the log after it holds only the save.
    ASSERT_TRUE(spinUntil([&] {
        return card->isLoaded() && service.count("GET", "/api/auth/passkeys") == 1 &&
               service.count("GET", "/api/devices") == 1;
    }));
    card->nameField()->setText("Ada L.");
    card->zoneField()->setValue("Asia/Kolkata");
    service.clearLog();
    card->saveButton()->click();
    // The switch must come after the PATCH has reached the service. Switching sooner would test a
    // save that hadn't been sent yet.
    ASSERT_TRUE(service.waitForRequests(1, 5000));
    screen.setTab("device");
    // Widgets released with deleteLater die only when their DeferredDelete event is handled.
    // Sending those events now makes sure that the card is destroyed before the PATCH is answered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(card.isNull());
    EXPECT_EQ(service.count("PUT", "/api/settings"), 0) << "the zone waits for the name";

    ASSERT_TRUE(spinUntil([&] { return toastTexts(*model).contains("Saved"); }));
    // Unlike a save whose card is still there, no GET /api/settings follows, since no card is left
    // to show the zone.
    EXPECT_EQ(calls(service),
              (std::vector<std::string>{"PATCH /api/me", "PUT /api/settings", "GET /api/me"}));
    EXPECT_EQ(JSON::parse(QByteArray::fromStdString(service.last("PUT", "/api/settings")->body)),
              JSON::object({{"timezone", "Asia/Kolkata"}, {"timezone_auto", "off"}}));
    EXPECT_EQ(service.last("PUT", "/api/settings")->header("x-nolvar-space"), "p1");
}

// Loads a new card for every spelling of the flag, so no value can carry over from the round
// before.
TEST_F(SettingsFlow, ProfileCardReadsTheAutomaticZoneLeniently) {
    // Each text is pasted into the reply as raw JSON: "\"1\"" arrives as a string and "1" as a
    // number, and both must mean automatic.
    for (const char* flag : {"true", "\"TRUE\"", "\"1\"", "1"}) {
        service.on(
            "GET", "/api/settings",
            standin::Reply::json(200, std::string(R"({"settings":{"timezone":"Asia/Tokyo","timezoneAuto":)") +
                                          flag + "}}"));
        ProfileCard card(*model);
        ASSERT_TRUE(spinUntil([&] { return card.isLoaded(); })) << flag;
        // The automatic entry has an empty value, even though the reply also names "Asia/Tokyo".
        EXPECT_EQ(card.zoneField()->value(), "") << flag;
    }
    for (const char* flag : {"false", "0", "\"no\""}) {
        service.on(
            "GET", "/api/settings",
            standin::Reply::json(200, std::string(R"({"settings":{"timezone":"Asia/Tokyo","timezoneAuto":)") +
                                          flag + "}}"));
        ProfileCard card(*model);
        ASSERT_TRUE(spinUntil([&] { return card.isLoaded(); })) << flag;
        EXPECT_EQ(card.zoneField()->value(), "Asia/Tokyo") << flag;
    }
}

// Takes the focus away from the tab and gives it back, with a different passkey reply in between,
// so the new passkey can appear only through a second read.
TEST_F(SettingsFlow, PasskeysAreReadAgainWhenTheWindowIsActiveAgain) {
    service.on("GET", "/api/settings", standin::Reply::json(200, settingsReply));
    service.on("GET", "/api/auth/passkeys", standin::Reply::json(200, R"({"passkeys":[]})"));
    service.on("GET", "/api/devices", standin::Reply::json(200, R"({"devices":[]})"));
    AccountTab tab(*model);
    tab.show();
    ASSERT_TRUE(spinUntil([&] { return tab.passkeys() && tab.devices(); }));
    EXPECT_TRUE(tab.passkeys()->empty());
    // The passkey is made in the browser, which takes the focus meanwhile.
    QWidget browser;
    browser.show();
    browser.activateWindow();
    // The tab has to lose the focus first. If it were still active, activating it later would
    // change nothing and no second read would start.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&browser));
    service.on("GET", "/api/auth/passkeys",
               standin::Reply::json(200, R"({"passkeys":[{"id":"k1","name":"Laptop"}]})"));
    tab.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tab));
    // The optional is tested before its size, since reading the size of an empty optional is
    // undefined.
    ASSERT_TRUE(spinUntil([&] { return tab.passkeys() && tab.passkeys()->size() == 1; }));
    // The list redraws its rows after the model has them.
    EXPECT_TRUE(spinUntil([&] { return rowTitles(tab.passkeyList()) == QStringList{"Laptop"}; }))
        << rowTitles(tab.passkeyList()).join(u',').toStdString();
}

// Starts adding a passkey while the fixture's browser refuses to open, and checks both the error
// toast and that the button recovers.
TEST_F(SettingsFlow, AddingAPasskeyWhereNoBrowserOpensSaysSo) {
    service.on("GET", "/api/settings", standin::Reply::json(200, settingsReply));
    service.on("GET", "/api/auth/passkeys", standin::Reply::json(200, R"({"passkeys":[]})"));
    service.on("GET", "/api/devices", standin::Reply::json(200, R"({"devices":[]})"));
    // The options request has to succeed, so that the flow gets as far as opening the browser.
    service.on(
        "POST", "/api/auth/passkey/register/options",
        standin::Reply::json(200, R"({"rpId":"elsewhere.example","challenge":"AQID","userId":"AQID"})"));
    browser.opens = false;
    AccountTab tab(*model);
    tab.show();
    ASSERT_TRUE(spinUntil([&] { return tab.passkeys() && tab.addButton()->isEnabled(); }));
    tab.addButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !model->toasts().items().isEmpty(); }));
    EXPECT_EQ(toastTexts(*model), QStringList{"No web browser could be opened on this computer."});
    EXPECT_TRUE(model->toasts().items().first().danger);
    ASSERT_TRUE(spinUntil([&] { return tab.addButton()->isEnabled(); })) << "the button is ready again";
}

// Loads both lists once, then lets removals succeed while every reload fails, and ends with a good
// but empty reply. The tab is never shown, so its rows are read without a window.
TEST_F(SettingsFlow, AccountTabKeepsItsListsWhenAReloadFails) {
    service.on("GET", "/api/settings", standin::Reply::json(200, settingsReply));
    // The list arrives as a string that itself holds JSON, and is still read as one passkey. Its
    // id has a space and a slash to test the path encoding, and its empty name leads to the title
    // "Passkey".
    service.on("GET", "/api/auth/passkeys",
               standin::Reply::json(200, R"({"passkeys":"[{\"id\":\"a b/c\",\"name\":\"\"}]"})"));
    service.on("GET", "/api/devices",
               standin::Reply::json(200, R"({"devices":[{"id":"d/1","device_name":"Desk","os":"Linux"}]})"));
    AccountTab tab(*model);
    ASSERT_TRUE(spinUntil([&] { return tab.passkeys() && tab.devices(); }));
    EXPECT_EQ(rowTitles(tab.passkeyList()), QStringList{"Passkey"});
    EXPECT_EQ(rowTitles(tab.deviceList()), QStringList{"Desk"});

    // The removal succeeds, its reload fails: the lists stay, never "No passkey yet.".
    service.on("DELETE", "/api/auth/passkeys/:id", standin::Reply::json(200, "{}"));
    service.on("DELETE", "/api/devices/:id", standin::Reply::json(200, "{}"));
    service.on("GET", "/api/auth/passkeys", standin::Reply::json(500, "{}"));
    // Status 200 with "ok":false counts as a failure too, so this reload must leave the device
    // list alone just as the 500 does for the passkeys.
    service.on("GET", "/api/devices", standin::Reply::json(200, R"({"ok":false,"error":"Busy."})"));
    ASSERT_TRUE(awaitVoid(tab.removePasskey(tab.passkeys()->front())));
    // The space becomes %20 and the slash %2F. A bare slash would split the id into two path
    // segments and miss the ":id" handler.
    EXPECT_EQ(service.last("DELETE", "/api/auth/passkeys/:id")->path, "/api/auth/passkeys/a%20b%2Fc");
    EXPECT_EQ(tab.passkeys()->size(), 1u);
    EXPECT_EQ(tab.devices()->size(), 1u);
    ASSERT_TRUE(awaitVoid(tab.signOutDevice(tab.devices()->front())));
    // The device id is one path segment too.
    EXPECT_EQ(service.last("DELETE", "/api/devices/:id")->path, "/api/devices/d%2F1");
    EXPECT_EQ(toastTexts(*model).last(), "Signed out of that device");
    // Lets queued redraws run before the rows are read, so the check sees the lists as they are
    // after the failed reload.
    QApplication::processEvents();
    EXPECT_EQ(rowTitles(tab.passkeyList()), QStringList{"Passkey"});

    // A record without an id sends nothing at all.
    service.clearLog();
    ASSERT_TRUE(awaitVoid(tab.signOutDevice(JSON::object({{"device_name", "x"}}))));
    EXPECT_EQ(service.count("DELETE", "/api/devices"), 0);
    // Both forms are counted, the bare path and the one with an id, so a request built from an
    // empty id couldn't slip by.
    EXPECT_EQ(service.count("DELETE", "/api/devices/:id"), 0);

    // A successful empty reply says so.
    service.on("GET", "/api/auth/passkeys", standin::Reply::json(200, R"({"passkeys":{}})"));
    service.on("GET", "/api/devices", standin::Reply::json(200, R"({"devices":[]})"));
    // An object where a list is expected counts as a successful empty list, so this load replaces
    // the old passkey, where the failed ones kept it.
    ASSERT_TRUE(awaitVoid(tab.load()));
    QApplication::processEvents();
    EXPECT_TRUE(tab.passkeys()->empty());
    const auto notes = tab.passkeyList()->findChildren<TokenLabel*>();
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_EQ(notes.last()->text(), "No passkey yet.");
}

// Covers who may change which routine, two changes that overlap, and what stays after failures.
// The reply to the list is fixed, so "r2" is still listed after its delete and can be used again
// at the end.
TEST_F(SettingsFlow, RoutinesAreBusyOneByOne) {
    // The flags are mixed on purpose: can_edit comes as "TRUE", true and 0, and paused as false, 1
    // and missing. The slash in "r/1" tests the path encoding.
    const std::string list =
        R"({"routines":[{"id":"r/1","title":"Monday plan","paused":false,"can_edit":"TRUE"},)"
        R"({"id":"r2","title":"Friday","paused":1,"can_edit":true},{"id":"r3","title":"Theirs","can_edit":0}]})";
    service.on("GET", "/api/routines", standin::Reply::json(200, list));
    RoutinesPart part(*model, Space{"w2", "Studio", "team", "", "", ""});
    ASSERT_TRUE(spinUntil([&] { return part.routines().has_value(); }));
    EXPECT_EQ(service.last("GET", "/api/routines")->header("x-nolvar-space"), "w2");
    EXPECT_EQ(rowTitles(part.list()), (QStringList{"Monday plan", "Friday", "Theirs"}));
    // A routine the user may not edit has a disabled switch and no delete button.
    const auto switches = part.list()->findChildren<MSwitch*>();
    // An assertion that stops the test, because the lines below index into the list.
    ASSERT_EQ(switches.size(), 3);
    EXPECT_FALSE(switches[2]->isEnabled());
    EXPECT_EQ(part.list()->findChildren<IconButton*>().size(), 2);
    // The name tells what the switch will do, not its state: a running routine offers "Pause" and
    // a paused one "Resume".
    EXPECT_EQ(switches[0]->accessibleName(), "Pause Monday plan");
    EXPECT_EQ(switches[1]->accessibleName(), "Resume Friday");

    // Two changes at once: the quicker one ends without freeing the slower one.
    service.on("PATCH", "/api/routines/:id", delayed(200, "{}", 1500));
    // The delete starts second but ends first, 100 ms against 1500 ms, which gives the test time
    // to look at the state between the two.
    service.on("DELETE", "/api/routines/:id", delayed(200, "{}", 100));
    // The bool is the state the routine has now, and the call sends the opposite: false here
    // becomes {"paused":true} in the body checked below.
    auto slow = part.setPaused("r/1", false);
    auto quick = part.remove("r2");
    // Both ids are marked busy before either call returns, with no event loop run in between.
    EXPECT_EQ(part.busy(), (QSet<QString>{"r/1", "r2"}));
    ASSERT_TRUE(spinUntil([&] { return !part.busy().contains("r2"); }));
    EXPECT_TRUE(part.busy().contains("r/1"));
    ASSERT_TRUE(spinUntil([&] { return part.busy().isEmpty(); }));
    EXPECT_EQ(service.last("PATCH", "/api/routines/:id")->path, "/api/routines/r%2F1");
    EXPECT_EQ(service.last("PATCH", "/api/routines/:id")->body, R"({"paused":true})");

    // A failed load keeps the list; a failed change shows its error.
    service.on("GET", "/api/routines", standin::Reply::json(500, "{}"));
    service.on("PATCH", "/api/routines/:id", standin::Reply::json(403, R"({"error":"Not yours."})"));
    // Passing true means the routine is paused now, so this asks to resume it and the error reads
    // "wasn't resumed".
    ASSERT_TRUE(awaitVoid(part.setPaused("r2", true)));
    EXPECT_EQ(part.routines()->size(), 3u);
    EXPECT_EQ(toastTexts(*model).last(), QString::fromUtf8("“Friday” wasn't resumed. Not yours."));
}

// A double click on a delete button deletes one routine: the list reloads between the two presses and puts
// the next routine's delete button under the pointer, which takes no part of that double click.
TEST_F(SettingsFlow, ADoubleClickOnDeleteRemovesOneRoutine) {
    // The handlers run on the service's threads and may outlive this test: they share the list.
    struct Left {
        // Guards ids, which the service's threads change and the test's thread reads.
        std::mutex mutex;
        QStringList ids{"r1", "r2", "r3"};
    };
    const auto shared = std::make_shared<Left>();
    // Returns a copy made under the lock, so the caller can compare it without holding the mutex.
    const auto left = [shared] {
        const std::lock_guard lock(shared->mutex);
        return shared->ids;
    };
    // Builds the reply from the ids still left, so a reload after a delete really loses a row and
    // the next one moves up.
    service.on("GET", "/api/routines", [shared](const standin::Recorded&) {
        const std::lock_guard lock(shared->mutex);
        std::string items;
        for (const QString& id : shared->ids)
            items += std::string(items.empty() ? "" : ",") + R"({"id":")" + id.toStdString() +
                     R"(","title":"Routine )" + id.toStdString() + R"(","can_edit":true})";
        return standin::Reply::json(200, R"({"routines":[)" + items + "]}");
    });
    service.on("DELETE", "/api/routines/:id", [shared](const standin::Recorded& r) {
        const std::lock_guard lock(shared->mutex);
        shared->ids.removeAll(QString::fromStdString(r.params.at("id")));
        return standin::Reply::json(200, "{}");
    });
    // At the top of a page, as in the settings: the rows below a removed one move up into its place.
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    // Made with new and no parent: addWidget hands it to the page, which destroys it together with
    // its other children.
    auto* part = new RoutinesPart(*model, Space{"w2", "Studio", "team", "", "", ""});
    column->addWidget(part);
    // The stretch takes the spare height, so the rows stay packed at the top instead of spreading
    // over the page.
    column->addStretch(1);
    page.resize(600, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Finds the button by its spoken name on each call, because a reload may replace the widgets.
    // Buttons that are hidden or disabled don't count as ready to press.
    const auto deleteButton = [&](const QString& title) -> IconButton* {
        for (IconButton* button : part->list()->findChildren<IconButton*>())
            if (button->isVisible() && button->isEnabled() && button->accessibleName() == "Delete " + title)
                return button;
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return deleteButton("Routine r1") != nullptr; }));
    IconButton* first = deleteButton("Routine r1");
    // The point is in the page's coordinates, since the events below go to the window and not to a
    // particular button.
    const QPoint at = first->mapTo(&page, first->rect().center());
    QWindow* window = page.windowHandle();
    // Sends the event to the window, so that Qt itself picks the widget under the pointer and
    // judges a double click by the timestamps. Sent to a button directly, the second press would
    // skip the very step under test.
    const auto send = [&](QEvent::Type type, int timestamp) {
        // The buttons held are those after the event: the left one once it is pressed, none once
        // it is released.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        qt_handleMouseEvent(window, at, window->mapToGlobal(at), held, Qt::LeftButton, type, Qt::NoModifier,
                            timestamp);
        QCoreApplication::processEvents();
    };
    // The first click of the pair, as the system stamps it.
    const int start = 5'000'000;
    send(QEvent::MouseButtonPress, start);
    send(QEvent::MouseButtonRelease, start + 40);
    // Waits until the next routine's button has its centre exactly where the first one had it.
    // Otherwise the second press might land on empty space, and the test would pass without
    // proving anything.
    ASSERT_TRUE(spinUntil([&] {
        IconButton* next = deleteButton("Routine r2");
        return next && next->mapTo(&page, next->rect().center()) == at;
    }));
    // The second, well inside the double click's time.
    send(QEvent::MouseButtonPress, start + 120);
    // The stamps set the speed, not the real time spent waiting: the second press counts as 120 ms
    // after the first, however long the reload took.
    send(QEvent::MouseButtonRelease, start + 160);
    EXPECT_FALSE(part->busy().contains("r2"));
    ASSERT_TRUE(spinUntil([&] { return part->busy().isEmpty(); }));
    // Checks the service's own list first and the rows after it, so both the data and the view
    // have lost one routine.
    EXPECT_EQ(left(), (QStringList{"r2", "r3"}));
    EXPECT_EQ(rowTitles(part->list()), (QStringList{"Routine r2", "Routine r3"}));

    // The next routine's own click still deletes it.
    QTest::mouseClick(deleteButton("Routine r2"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return left() == QStringList{"r3"}; }));
}

// An empty list, a missing key, an object and a bare array must all end as loaded and empty. The
// optional keeps "loaded, none" apart from "not loaded yet".
TEST_F(SettingsFlow, RoutinesShowNoneForOddReplies) {
    for (const char* body : {R"({"routines":[]})", R"({})", R"({"routines":{"a":1}})", R"([1])"}) {
        service.on("GET", "/api/routines", standin::Reply::json(200, body));
        // A Space without an id sends no space header, as checked below.
        RoutinesPart part(*model, Space{});
        ASSERT_TRUE(spinUntil([&] { return part.routines().has_value(); })) << body;
        EXPECT_TRUE(part.routines()->empty()) << body;
        EXPECT_FALSE(service.last("GET", "/api/routines")->header("x-nolvar-space").has_value());
    }
}

// Walks one screen through its tabs, with each step building on the space left by the step before,
// and then builds a second screen in compact form.
TEST_F(SettingsFlow, TheScreenKeepsItsSpaceAcrossTabsAndRebuildsOnlyOnChange) {
    QWidget window;
    window.resize(1200, 800);
    // The key "members" leads to the tab "workspace", as the route shows.
    SettingsScreen screen(*model, "members", {}, &window);
    EXPECT_EQ(screen.route().key, "workspace");
    EXPECT_EQ(screen.route().chosen.id, "w2");
    EXPECT_FALSE(screen.picker()) << "one team space only";
    ASSERT_TRUE(screen.strip());
    const auto links = screen.strip()->findChildren<TabLink*>();
    // Stops the test if the number differs, since links[3] is read next.
    ASSERT_EQ(links.size(), 9);
    EXPECT_TRUE(links[3]->isOn());
    EXPECT_EQ(links[3]->text(), "Workspace");

    screen.setTab("usage");
    ASSERT_TRUE(screen.picker());
    EXPECT_EQ(screen.picker()->width(), 192);
    EXPECT_EQ(screen.route().chosen.id, "w1");
    // Held in a QPointer because a replaced view may be destroyed. It then turns null, so a new
    // view that happens to get the old address isn't mistaken for the old one.
    QPointer<QWidget> view = screen.tabView();
    screen.pick("w1");
    EXPECT_EQ(screen.tabView(), view.data()) << "the same space keeps the tab view";
    screen.pick("w2");
    EXPECT_NE(screen.tabView(), view.data());
    // The picked space holds on the next space-bound tab.
    screen.setTab("dictionary");
    EXPECT_EQ(screen.route().chosen.id, "w2");
    screen.setTab("device");
    EXPECT_FALSE(screen.picker());

    // A workspace switch elsewhere moves the picked space to the new workspace.
    screen.pick("w1");
    std::string switched = shellProfile();
    // The 22 is the length of the text being replaced, from "workspace" through "w1" with its
    // quotes. The new text is as long, so only the id changes.
    switched.replace(switched.find(R"("workspace":{"id":"w1")"), 22, R"("workspace":{"id":"w2")");
    service.on("GET", "/api/me", standin::Reply::json(200, switched));
    ASSERT_TRUE(awaitVoid(model->refresh()));
    ASSERT_EQ(model->me()->workspace.id, "w2");
    EXPECT_EQ(screen.picked(), "w2");
    screen.setTab("usage");
    EXPECT_EQ(screen.route().chosen.id, "w2");

    // Compact: the strip is a select and the picker narrows.
    QWidget narrow;
    // Set on the parent before the screen is built, so the screen is laid out compact from the
    // start.
    setCompact(&narrow, true);
    SettingsScreen compact(*model, "report", {}, &narrow);
    EXPECT_TRUE(compact.strip()->findChildren<TabLink*>().isEmpty());
    ASSERT_TRUE(compact.strip()->findChild<SelectField*>());
    EXPECT_EQ(compact.strip()->findChild<SelectField*>()->value(), QVariant("report"));
    ASSERT_TRUE(compact.picker());
    EXPECT_EQ(compact.picker()->width(), 144);
    // Choosing in the select moves the model's place, which is what the next line checks.
    compact.strip()->findChild<SelectField*>()->setValue("usage");
    EXPECT_EQ(model->place(), Place::settings("usage"));
}

TEST_F(SettingsFlow, CopyLineCopiesTheWholeTextAndSaysSo) {
    const QString key = "nk_" + QString(200, QLatin1Char('x')) + "_end";
    CopyLine line(model->toasts(), key, "the key");
    line.resize(300, 40);
    EXPECT_EQ(line.button()->label(), "Copy the key");
    line.button()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), key);
    EXPECT_EQ(toastTexts(*model), QStringList{"The key copied"});
    // An empty name leaves the leading space and must not fail for want of a first letter to
    // capitalise.
    EXPECT_EQ(CopyLine::toastText(""), " copied");

    // The line shows the key cut in the middle; a selection of it copies the whole key.
    QApplication::clipboard()->clear();
    line.show();
    auto* shown = line.findChild<QLabel*>();
    ASSERT_TRUE(shown);
    // If the text weren't cut, copying the selection would give the whole key anyway and the last
    // check would prove nothing.
    ASSERT_NE(shown->text(), key);
    shown->setSelection(0, int(shown->text().size()));
    QTest::keySequence(shown, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), key);
}

// Destroys an account tab and a routines part while their requests are unanswered, then waits for
// the replies to arrive with no view left.
TEST_F(SettingsFlow, TabsGoneMidRequestTouchNothing) {
    service.on("GET", "/api/settings", delayed(200, settingsReply, 300));
    service.on("GET", "/api/auth/passkeys", delayed(200, R"({"passkeys":[]})", 300));
    service.on("GET", "/api/devices", delayed(200, R"({"devices":[]})", 300));
    // Quicker than the others, so the routine is listed and its PATCH is on the way while the 300
    // ms replies are still pending.
    service.on("GET", "/api/routines", delayed(200, R"({"routines":[{"id":"r1","can_edit":true}]})", 50));
    service.on("PATCH", "/api/routines/:id", delayed(200, "{}", 300));
    {
        AccountTab tab(*model);
        RoutinesPart part(*model, Space{});
        ASSERT_TRUE(spinUntil([&] { return part.routines().has_value(); }));
        part.setPaused("r1", false);
        // Five requests: settings, passkeys and devices for the tab, the routine list, and the
        // PATCH. Once all have arrived, leaving the block destroys both views.
        ASSERT_TRUE(service.waitForRequests(5, 5000));
    }
    // The replies land after the views are gone.
    QTest::qWait(600);
    EXPECT_TRUE(model->toasts().items().isEmpty());
}

// A tab is its label in its own weight (semibold when chosen) with 12 points either side, so that the nine
// tabs of a team space fit one line at the window's default size.
TEST(TabLinkWidth, ATabIsItsLabelInItsOwnWeightAndItsPadding) {
    for (const QString& label :
         {QStringLiteral("Account"), QStringLiteral("Notifications"), QStringLiteral("This computer")}) {
        SCOPED_TRACE(label.toStdString());
        // The 24 is the 12 points on each side.
        EXPECT_EQ(TabLink(label, true).sizeHint().width(),
                  QFontMetrics(systemFont(13, QFont::DemiBold)).horizontalAdvance(label) + 24);
        EXPECT_EQ(TabLink(label, false).sizeHint().width(),
                  QFontMetrics(systemFont(13, QFont::Normal)).horizontalAdvance(label) + 24);
        EXPECT_EQ(TabLink(label, false).sizeHint().height(), 36);
    }
}

// Checks the small text under each kind of row, with mixed and broken data.
TEST(SettingsLines, SubLinesOfPasskeysDevicesAndRoutines) {
    // A fixed moment in UTC keeps the ages constant: 10:00 is "2 h ago" and 11:55 is "5 min ago".
    const QDateTime now = QDateTime::fromString("2026-03-10T12:00:00Z", Qt::ISODate);
    const auto json = [](const char* text) { return JSON::parse(QByteArray(text)); };
    // Parts that are absent or of the wrong type drop out together with their separator. An
    // unreadable date keeps its word, giving "Added , used", and a label without a time keeps its
    // space, giving "Sent ".
    const QList<std::pair<QString, QString>> cases = {
        {passkeySubLine(
             json(R"({"created_at":"2026-03-03T10:00:00Z","last_used_at":"2026-03-10T10:00:00Z"})"), now),
         "Added 3 Mar, used 2 h ago"},
        {passkeySubLine(json(R"({"created_at":"2026-03-03T10:00:00Z"})"), now), "Added 3 Mar"},
        {passkeySubLine(json(R"({"created_at":"soon","last_used_at":"2026-03-10T11:55:00Z"})"), now),
         "Added , used 5 min ago"},
        {deviceSubLine(json(R"({"os":"Linux","app_version":"1.2","last_seen_at":"2026-03-10T11:00:00Z"})"),
                       now),
         "Linux · Nolvar 1.2 · seen 1 h ago"},
        {deviceSubLine(json(R"({"os":"Linux","app_version":""})"), now), "Linux"},
        {deviceSubLine(json(R"({})"), now), ""},
        {routineSubLine(json(R"({"when":"Every Monday at 9:00","lands":"#general","team":true,)"
                             R"("last":{"label":"Sent","at":"2026-03-10T10:00:00Z"}})"),
                        now),
         "Every Monday at 9:00 · #general · For the team · Sent 2 h ago"},
        {routineSubLine(json(R"({"title":"x","last":null,"lands":{"a":1}})"), now), ""},
        {routineSubLine(json(R"({"last":{"label":"Sent"}})"), now), "Sent "},
        {sharedChatsText(1), "One chat"},
        {sharedChatsText(3), "3 chats"},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);
}

// Passes both the computer's zone and the list of known zones in, so the result doesn't depend on
// the computer running the test.
TEST(ZoneFieldOptions, AutomaticUnknownAndKnownZones) {
    const QStringList known = {"America/Argentina/Buenos_Aires", "Europe/Paris"};
    // The label keeps just the part after the last slash, with underscores as spaces. "UTC" has no
    // slash and stays whole.
    EXPECT_EQ(ZoneField::automaticLabel("Asia/Kolkata"), "Automatic (Kolkata)");
    EXPECT_EQ(ZoneField::automaticLabel("America/New_York"), "Automatic (New York)");
    EXPECT_EQ(ZoneField::automaticLabel("UTC"), "Automatic (UTC)");
    const auto options = ZoneField::options("Mars/Olympus", true, "Europe/Paris", known);
    // One automatic entry, the stored zone that isn't in the known list, and the two known ones.
    // Listing the unknown zone keeps the stored value selectable.
    ASSERT_EQ(options.size(), 4);
    EXPECT_EQ(options[0], (SelectOption{QString(), "Automatic (Paris)"}));
    EXPECT_EQ(options[1], (SelectOption{"Mars/Olympus", "Mars/Olympus"}));
    // The value keeps the underscore, as zone ids need it, and the label shows a space but keeps
    // its slashes.
    EXPECT_EQ(options[2], (SelectOption{"America/Argentina/Buenos_Aires", "America/Argentina/Buenos Aires"}));
    const auto plain = ZoneField::options("", false, "Europe/Paris", known);
    // With the flag false and no stored zone, just the two known zones are left.
    EXPECT_EQ(plain.size(), 2);
}
