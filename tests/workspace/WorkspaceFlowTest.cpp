// The space tabs' models and fields against the scripted stand-in and as tables: the handle as it is typed,
// the member lines, the assistant's keys, the dictionary's bodies, the report's options and hours, and
// what leaving a workspace does when the switch to the personal space fails.

#include "client/TokenStore.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/wording/Format.h"
#include "service/routes/SpaceTabRoutes.h"
#include "session/AppModel.h"
#include "settings/kit/ZoneField.h"
#include "settings/model/SpaceSettings.h"
#include "shell/ShellFixture.h"
#include "workspace/DictionaryTab.h"
#include "workspace/HandleField.h"
#include "workspace/model/AssistantKeys.h"
#include "workspace/model/Leaving.h"
#include "workspace/model/MembersModel.h"
#include "workspace/model/ReportModel.h"
#include "workspace/model/SpaceDictionary.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Failed expectations then print readable UTF-8 text, and the expected side can be a plain string
// literal.
std::string s(const QString& text) {
    return text.toStdString();
}

// Gives "METHOD path" for the logged requests, in the log's order, so a test can compare the whole
// sequence at once. Analytics posts are dropped because they are not part of the flows under test
// and would break those exact comparisons.
std::vector<std::string> calls(const standin::StandIn& service) {
    std::vector<std::string> out;
    for (const auto& r : service.requests())
        if (r.path != "/api/analytics")
            out.push_back(r.method + " " + r.path);
    return out;
}

// Keeps the order of the model's toast list, so last() on the result is the toast at the end of
// that list. Calling last() needs at least one toast.
QStringList toastTexts(AppModel& app) {
    QStringList texts;
    for (const auto& t : app.toasts().items())
        texts.append(t.text);
    return texts;
}

// The profile with the team workspace "w2" active.
std::string teamActive() {
    // Starts from the owner's shell profile and swaps its workspace object as text. If that exact
    // text were no longer in the profile, find would give npos and replace would throw, so a
    // changed fixture stops the test instead of leaving the personal space active.
    std::string profile = shellProfile("owner");
    const std::string personal = R"("workspace":{"id":"w1","name":"Personal","kind":"personal"})";
    profile.replace(profile.find(personal), personal.size(),
                    R"("workspace":{"id":"w2","name":"Studio Team"})");
    return profile;
}

// Types each character as a key press carrying its text, as a keyboard layout with that character would.
void typeChars(QWidget* edit, const QString& text) {
    // sendEvent delivers synchronously, so the field has handled one character before the next
    // arrives. The text travels in the event itself, which lets characters with no key code of
    // their own, such as "É" or "—", reach the editor.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &release);
    }
}

// Fills in the id and name and leaves the other fields at their defaults. A test that depends on
// the kind has to set it itself.
Space space(const QString& id, const QString& name) {
    Space out;
    out.id = id;
    out.name = name;
    return out;
}

} // namespace

TEST(HandleTyping, NormalisesAsTypedAndKeepsTheCursor) {
    HandleField field;
    field.show();
    QLineEdit* edit = field.editor();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("Acme Corp"));
    // The capitals are lowered and the space becomes a hyphen, so nine typed characters give nine
    // in the handle and the cursor ends at 9.
    EXPECT_EQ(s(field.text()), "acme-corp");
    EXPECT_EQ(edit->cursorPosition(), 9);

    // A letter typed inside stays where it was typed, the cursor after it.
    edit->setCursorPosition(4);
    QTest::keyClicks(edit, QStringLiteral("B"));
    EXPECT_EQ(s(field.text()), "acmeb-corp");
    EXPECT_EQ(edit->cursorPosition(), 5);
    // The cursor stands at 5, just before the hyphen. The typed space would make a second hyphen
    // and the two collapse into one, so the text stays the same while the cursor still moves past
    // the hyphen to 6.
    QTest::keyClicks(edit, QStringLiteral(" "));
    EXPECT_EQ(s(field.text()), "acmeb-corp");
    EXPECT_EQ(edit->cursorPosition(), 6);

    // Accents are stripped to the base letter, and a run of other characters becomes one hyphen:
    // the space, dash and space in "Ünïcödé — Team 2" give a single "-". Leading separators
    // vanish, but a trailing one stays, as in "elan-vital-", so that a next word can still be
    // typed after it. The result is cut at 32 characters.
    const QList<std::pair<QString, std::string>> set = {
        {QStringLiteral("Élan Vital!"), "elan-vital-"},
        {QStringLiteral("   Studio"), "studio"},
        {QString(40, QLatin1Char('a')), std::string(32, 'a')},
        {QStringLiteral("Ünïcödé — Team 2"), "unicode-team-2"},
    };
    for (const auto& [typed, handle] : set) {
        SCOPED_TRACE(s(typed));
        field.setText(typed);
        EXPECT_EQ(s(field.text()), handle);
        // Emptying the editor first makes the typed pass start from nothing. Setting the text
        // whole and typing it character by character must end in the same handle, although typing
        // normalises many intermediate states.
        edit->clear();
        typeChars(edit, typed);
        EXPECT_EQ(s(field.text()), handle);
        EXPECT_LE(edit->cursorPosition(), int(handle.size()));
    }
}

TEST(HandleTyping, AnInputMethodCompositionIsLeftAloneUntilCommitted) {
    HandleField field;
    field.show();
    QLineEdit* edit = field.editor();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("team"));

    // While "É" is being composed nothing is rewritten, so the composition stays whole.
    QInputMethodEvent composing(QStringLiteral("É"), {});
    // QLineEdit keeps the composition apart from text(), so the field still reads "team" with the
    // cursor at 4 while "É" is pending.
    QCoreApplication::sendEvent(edit, &composing);
    EXPECT_EQ(s(edit->text()), "team");
    EXPECT_EQ(edit->cursorPosition(), 4);
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("É"));
    QCoreApplication::sendEvent(edit, &committed);
    // One turn of the event loop lets a rewrite that was queued, and not done inside the commit
    // event, finish before the text is read. The committed "É" then counts as a plain "e", giving
    // "teame" with the cursor at 5.
    QCoreApplication::processEvents();
    EXPECT_EQ(s(field.text()), "teame");
    EXPECT_EQ(edit->cursorPosition(), 5);
}

TEST(Zones, OnlyTheSystemsNamedZonesAreOffered) {
    // Fixed offsets are refused as zone names, whichever their sign, while plain "UTC" is
    // accepted. The loop below holds the offered list to the same rule.
    EXPECT_FALSE(ZoneField::isSystemZone("UTC+01:00"));
    EXPECT_FALSE(ZoneField::isSystemZone("UTC-09:30"));
    EXPECT_TRUE(ZoneField::isSystemZone("UTC"));
    EXPECT_TRUE(ZoneField::isSystemZone("Europe/Paris"));
    for (const QString& zone : ZoneField::knownZones())
        EXPECT_FALSE(zone.startsWith(QLatin1String("UTC+")) || zone.startsWith(QLatin1String("UTC-")))
            << s(zone);
    EXPECT_TRUE(ZoneField::knownZones().contains(QStringLiteral("Europe/Paris")));
}

TEST(MemberLines, SubLineAndTitle) {
    // A fixed noon in UTC is passed in as the current time, so the local times and the "ago" texts
    // do not depend on when the test runs.
    const QDateTime now(QDate(2026, 1, 15), QTime(12, 0), QTimeZone::utc());
    struct Case {
        const char* member;
        std::string title;
        std::string sub;
    };
    // The parts are joined with " · " and an absent one leaves no separator behind. Without a name
    // the email becomes the title and is not repeated below it. Without a last sign-in the local
    // time is left out too, even for a known zone, as with Dee. For Bea, 12:00 UTC is 21:00 in
    // Tokyo and 09:00 is three hours ago. A numeric name is shown as its text.
    const Case cases[] = {
        {R"({"name":"Bea","email":"bea@x.io","time_zone":"Asia/Tokyo","last_seen_at":"2026-01-15T09:00:00Z"})",
         "Bea", "bea@x.io · 21:00 local time · seen 3 h ago"},
        {R"({"email":"cy@x.io","time_zone":"Europe/Paris","last_seen_at":"2026-01-15T11:59:30.250Z"})",
         "cy@x.io", "13:00 local time · seen just now"},
        {R"({"name":"Dee","email":"dee@x.io","time_zone":"Europe/Paris"})", "Dee",
         "dee@x.io · not signed in yet"},
        // A zone the system does not know gives no local time.
        {R"({"name":"Eve","email":"eve@x.io","time_zone":"Mars/Olympus","last_seen_at":"2026-01-15T11:30:00Z"})",
         "Eve", "eve@x.io · seen 30 min ago"},
        {R"({"name":"Flo","email":"","last_seen_at":"2026-01-15T11:00:00Z"})", "Flo", "seen 1 h ago"},
        {R"({"name":7,"email":null})", "7", "not signed in yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const JSON member = JSON::parse(QByteArray(c.member));
        EXPECT_EQ(s(MembersModel::title(member)), c.title);
        EXPECT_EQ(s(MembersModel::subLine(member, now, QTimeZone::utc())), c.sub);
    }

    // Lists and the right to manage, read leniently; the user's own and a founder's row are not managed.
    const auto [members, can] =
        MembersModel::read(JSON::parse(QByteArray(R"({"members":"[{\"id\":\"a\"}]","can_edit":"TRUE"})")));
    // The member list came as a string holding JSON and was still parsed, and "TRUE" in capitals
    // counted as true. The next two checks give the limits: "yes" does not grant the right to
    // edit, and an object in place of the list reads as no members.
    EXPECT_EQ(members.size(), 1u);
    EXPECT_TRUE(can);
    EXPECT_FALSE(MembersModel::read(JSON::parse(QByteArray(R"({"can_edit":"yes"})"))).second);
    EXPECT_TRUE(MembersModel::read(JSON::parse(QByteArray(R"({"members":{}})"))).first.empty());
    // A row is manageable when the right to manage is held, the row's id differs from the user's
    // own, and the member is not a founder. Each refusal below breaks one of these conditions, and
    // a founder flag sent as the text "1" counts.
    EXPECT_TRUE(MembersModel::isManageable(JSON::parse(QByteArray(R"({"id":"b"})")), true, "a"));
    EXPECT_FALSE(MembersModel::isManageable(JSON::parse(QByteArray(R"({"id":"a"})")), true, "a"));
    EXPECT_FALSE(
        MembersModel::isManageable(JSON::parse(QByteArray(R"({"id":"b","founder":"1"})")), true, "a"));
    EXPECT_FALSE(MembersModel::isManageable(JSON::parse(QByteArray(R"({"id":"b"})")), false, "a"));
}

TEST(AssistantKeys, MapBothWaysAndWriteSwitchesAsTexts) {
    // Only summariesBrief and length are written under a different key from the one they are read
    // by. The rest map to themselves, so an error in the mapping shows in those two rows.
    const QList<std::pair<QString, QString>> pairs = {
        {"about", "about"},          {"voice", "voice"},     {"summariesBrief", "summaries_brief"},
        {"length", "answer_length"}, {"general", "general"}, {"openai", "openai"},
        {"claude", "claude"},
    };
    for (const auto& [read, written] : pairs) {
        EXPECT_EQ(s(assistant::writtenKeyOf(read)), s(written));
        EXPECT_EQ(s(assistant::readKeyOf(written)), s(read));
    }
    // The maps are not interchangeable: a key given to the wrong direction yields an empty string
    // and is not passed through unchanged.
    EXPECT_TRUE(assistant::writtenKeyOf("answer_length").isEmpty());
    EXPECT_TRUE(assistant::readKeyOf("summariesBrief").isEmpty());

    // A switch is written as "" for on and "off" for off. Reading follows other rules, where an
    // empty text means off, so a written change must not be handed to isOn as if it were the
    // service's settings.
    EXPECT_EQ(assistant::switchChange("openai", true).encoded(), R"({"openai":""})");
    EXPECT_EQ(assistant::switchChange("openai", false).encoded(), R"({"openai":"off"})");
    const JSON settings = JSON::parse(QByteArray(
        R"({"general":true,"openai":"TRUE","claude":3,"a":"off","b":"","c":"yes","d":0,"e":"1"})"));
    // True, a non-zero number, "TRUE" and "1" read as on. Zero, an empty text, "off", "yes" and a
    // missing key read as off, so an unfamiliar text does not turn a switch on.
    for (const auto& [key, on] : QList<std::pair<QString, bool>>{{"general", true},
                                                                 {"openai", true},
                                                                 {"claude", true},
                                                                 {"a", false},
                                                                 {"b", false},
                                                                 {"c", false},
                                                                 {"d", false},
                                                                 {"e", true},
                                                                 {"missing", false}})
        EXPECT_EQ(assistant::isOn(settings, key), on) << s(key);
    EXPECT_EQ(s(assistant::aboutTitle("team")), "About");
    EXPECT_EQ(s(assistant::aboutTitle("personal")), "About you");
    // Both values fit 22.5 for each unit of the argument plus a constant 16: 8 × 22.5 + 16 = 196
    // and 3 × 22.5 + 16 = 83.5.
    EXPECT_DOUBLE_EQ(assistant::minimumHeight(8), 196);
    EXPECT_DOUBLE_EQ(assistant::minimumHeight(3), 83.5);
}

TEST(Dictionary, BodiesAndReplies) {
    // The word keeps its outer spaces in the body. Trimming here would change what the user typed.
    EXPECT_EQ(SpaceDictionary::addWordBody(" Anna ").encoded(), R"({"add_words":[" Anna "]})");
    EXPECT_EQ(SpaceDictionary::removeWordBody("Anna").encoded(), R"({"remove_words":["Anna"]})");
    EXPECT_EQ(SpaceDictionary::addCorrectionBody("tess car", "Tesquaar").encoded(),
              R"({"add_corrections":[{"heard":"tess car","meant":"Tesquaar"}]})");
    EXPECT_EQ(SpaceDictionary::removeCorrectionBody("tess car").encoded(),
              R"({"remove_corrections":["tess car"]})");

    const JSON reply = JSON::parse(QByteArray(
        R"({"words":[1,1.5,true,null,"Anna","Anna",[1]],"corrections":[{"heard":2,"meant":1e16},"x",{"heard":"a"}]})"));
    // The list keeps one entry for each element of the reply, in order and with duplicates. Null
    // and the nested array become empty texts instead of being skipped, so an index still points
    // at the same word in the service's list.
    EXPECT_EQ(SpaceDictionary::wordsOf(reply), (QStringList{"1", "1.5", "true", "", "Anna", "Anna", ""}));
    const QList<Correction> corrections = SpaceDictionary::correctionsOf(reply);
    ASSERT_EQ(corrections.size(), 3);
    EXPECT_EQ(s(corrections[0].heard), "2");
    EXPECT_EQ(s(corrections[0].meant), "1e+16");
    // An entry that is not an object becomes an empty correction and keeps its position, and a
    // missing "meant" reads as an empty text.
    EXPECT_EQ(corrections[1], Correction{});
    EXPECT_EQ(corrections[2], (Correction{"a", ""}));
    // A word list delivered as a string of JSON is unpacked like a real array, whereas a reply
    // whose top level is an array has no words to give.
    EXPECT_EQ(SpaceDictionary::wordsOf(JSON::parse(QByteArray(R"({"words":"[\"a\",\"b\"]"})"))),
              (QStringList{"a", "b"}));
    EXPECT_TRUE(SpaceDictionary::wordsOf(JSON::parse(QByteArray("[1]"))).isEmpty());

    // Whole numbers are integers however large; past a 64-bit integer, the shortest decimal form.
    const JSON large =
        JSON::parse(QByteArray(R"({"words":[1000000000000000,-1e15,123456789012345678,2.5e15,1e20,-0.0],)"
                               R"("corrections":[{"heard":1e15,"meant":1e15}]})"));
    // Numbers pass through a double, so 123456789012345678 comes back as 123456789012345680, the
    // nearest value a double can hold. 1e20 does not fit a 64-bit integer and takes the exponent
    // form, and negative zero loses its sign.
    EXPECT_EQ(SpaceDictionary::wordsOf(large),
              (QStringList{"1000000000000000", "-1000000000000000", "123456789012345680", "2500000000000000",
                           "1e+20", "0"}));
    ASSERT_EQ(SpaceDictionary::correctionsOf(large).size(), 1);
    // The two sides of a correction format numbers differently. "heard" follows the same integer
    // rule as the words, while "meant" goes to the exponent form already at 1e15.
    EXPECT_EQ(s(SpaceDictionary::correctionsOf(large)[0].heard), "1000000000000000");
    EXPECT_EQ(s(SpaceDictionary::correctionsOf(large)[0].meant), "1e+15");
}

TEST(Report, ChannelOptionsHoursAndZone) {
    using Options = ReportModel::Options;
    const JSONArray channels =
        JSON::parse(QByteArray(R"([{"id":"C1","name":"general"},"odd"])")).arrayValue();
    const JSONArray withDaily =
        JSON::parse(QByteArray(R"([{"id":"C1","name":"general"},{"id":"C2","name":"daily"}])")).arrayValue();
    struct Case {
        const char* settings;
        JSONArray channels;
        Options options;
    };
    // Options are pairs of value and label. "Pick a channel" leads only when no channel is saved.
    // A saved channel absent from the list is put first under its saved name, or as a bare "#"
    // without one. A malformed entry still takes a row, and the "new" option disappears once a
    // channel named "daily" exists.
    const Case cases[] = {
        {R"({})",
         channels,
         {{"", "Pick a channel"}, {"C1", "#general"}, {"", "#"}, {"new", "New channel, #daily"}}},
        {R"({"reportChannel":"C9","reportChannelName":"old"})",
         channels,
         {{"C9", "#old"}, {"C1", "#general"}, {"", "#"}, {"new", "New channel, #daily"}}},
        {R"({"reportChannel":"C1","reportChannelName":"general"})",
         withDaily,
         {{"C1", "#general"}, {"C2", "#daily"}}},
        {R"({"reportChannel":"C2"})", {}, {{"C2", "#"}, {"new", "New channel, #daily"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        EXPECT_EQ(ReportModel::channelOptions(JSON::parse(QByteArray(c.settings)), c.channels), c.options);
    }
    const Options& hours = ReportModel::hourOptions();
    ASSERT_EQ(hours.size(), 24);
    // The value is the bare hour and the label is padded: hour 7 is stored as "7" and shown as
    // "07:00".
    EXPECT_EQ(hours[0], (std::pair<QString, QString>{"0", "00:00"}));
    EXPECT_EQ(hours[7], (std::pair<QString, QString>{"7", "07:00"}));
    EXPECT_EQ(hours[23], (std::pair<QString, QString>{"23", "23:00"}));
    // Underscores in the zone name are shown as spaces. With no zone the prefix stays and nothing
    // follows it.
    EXPECT_EQ(s(ReportModel::hqText(JSON::parse(QByteArray(R"({"timezone":"America/New_York"})")))),
              "HQ time, America/New York");
    EXPECT_EQ(s(ReportModel::hqText(JSON())), "HQ time, ");
}

TEST(Report, TheHourStaysInHQTimeAcrossAChangeOfClocks) {
    struct Case {
        QDate day;
        int hour;
        const char* zone;
        const char* utc;
    };
    // The rows come in pairs around a change of clocks. In Paris 07:00 is 06:00 UTC on 28 March
    // and 05:00 UTC on 30 March, because the offset goes from one hour to two. The last row is
    // midnight on the day of the change, still at the old offset, so its UTC time falls on the day
    // before.
    const Case cases[] = {
        {QDate(2026, 3, 28), 7, "Europe/Paris", "2026-03-28T06:00:00Z"},
        {QDate(2026, 3, 30), 7, "Europe/Paris", "2026-03-30T05:00:00Z"},
        {QDate(2026, 10, 24), 7, "Europe/Paris", "2026-10-24T05:00:00Z"},
        {QDate(2026, 10, 26), 7, "Europe/Paris", "2026-10-26T06:00:00Z"},
        {QDate(2026, 3, 7), 9, "America/New_York", "2026-03-07T14:00:00Z"},
        {QDate(2026, 3, 9), 9, "America/New_York", "2026-03-09T13:00:00Z"},
        {QDate(2026, 3, 29), 0, "Europe/Paris", "2026-03-28T23:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utc);
        EXPECT_EQ(s(service::reportSendsAt(c.day, c.hour, c.zone).toString(Qt::ISODate)), c.utc);
    }
    // The hour the clocks skip still goes out that day, after the change.
    const QDateTime skipped = service::reportSendsAt(QDate(2026, 3, 29), 2, "Europe/Paris");
    ASSERT_TRUE(skipped.isValid());
    // Paris has no 02:00 on this day, as the clocks jump from 02:00 to 03:00. The check is
    // therefore on the date alone, not on an exact instant.
    EXPECT_EQ(skipped.toUTC().date(), QDate(2026, 3, 29));
    // An unknown zone gives an invalid time instead of falling back to another zone, so a caller
    // has to check isValid.
    EXPECT_FALSE(service::reportSendsAt(QDate(2026, 3, 29), 7, "Mars/Olympus").isValid());
}

class WorkspaceFlow : public ShellFixture {
protected:
    // The base fixture must be set up before signing in. The log is cleared last, so that calls()
    // in a test starts with the test's own requests and not those of the sign-in.
    void SetUp() override {
        ShellFixture::SetUp();
        signInAs(teamActive());
        service.clearLog();
    }
};

TEST_F(WorkspaceFlow, MemberIdsAreOneSegmentAndAnEmptyIdSendsNothing) {
    service.on("GET", "/api/members", standin::Reply::json(200, R"({"members":[],"can_edit":true})"));
    service.on("PATCH", "/api/members/:id", standin::Reply::json(500, R"({"error":"Down."})"));
    service.on("DELETE", "/api/members/:id", standin::Reply::json(500, R"({"error":"Down."})"));
    MembersModel members(*model, space("w2", "Studio Team"));
    // An empty id would leave the path without a member segment, so both calls end before sending
    // anything. The role change just completes, and the removal reports false.
    ASSERT_TRUE(awaitVoid(members.setRole("", "owner")));
    ASSERT_EQ(await(members.remove("")), std::optional<bool>(false));
    EXPECT_TRUE(calls(service).empty());

    // A failed role change reloads so the picker shows the service's role; a failed removal does not.
    ASSERT_TRUE(awaitVoid(members.setRole("a/../b", "owner")));
    // The slashes in the id are percent-encoded, so "a/../b" stays a single path segment and
    // cannot climb to another route. The GET after the PATCH is the reload.
    EXPECT_EQ(calls(service),
              (std::vector<std::string>{"PATCH /api/members/a%2F..%2Fb", "GET /api/members"}));
    EXPECT_EQ(service.last("PATCH", "/api/members/:id")->header("x-nolvar-space"), "w2");
    EXPECT_EQ(service.last("PATCH", "/api/members/:id")->body, R"({"role":"owner"})");
    service.clearLog();
    ASSERT_EQ(await(members.remove("a/../b")), std::optional<bool>(false));
    // The exact list also shows that no reload follows a failed removal. The toast joins the app's
    // own sentence to the error text sent by the service.
    EXPECT_EQ(calls(service), (std::vector<std::string>{"DELETE /api/members/a%2F..%2Fb"}));
    EXPECT_EQ(toastTexts(*model).last(), "The member wasn't removed. Down.");
}

// A failed switch after the leave says so, and the app follows the service either way: it reads the profile
// and the chats again, and says the personal space did not open only while the service still keeps the
// account in the space it left.
TEST_F(WorkspaceFlow, LeavingTheActiveWorkspaceWhenTheSwitchFailsSaysSoAndFollowsTheService) {
    struct Case {
        const char* what;
        // This is the profile GET /api/me returns after the failed switch. It alone differs
        // between the cases, so it decides both the active space and the wording of the last
        // toast.
        std::string profile;
        const char* active;
        bool didNotOpen;
    };
    const Case cases[] = {
        {"the service moved the account to its personal space", shellProfile("owner"), "w1", false},
        {"the service keeps the account in the space it left", teamActive(), "w2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round signs in again because the first one ends with the personal space active.
        // Without this the second round would not be leaving the space it shows.
        signInAs(teamActive());
        service.clearLog();
        service.on("POST", "/api/workspaces/leave", standin::Reply::json(200, R"({"ok":true})"));
        service.on("POST", "/api/workspaces/switch",
                   standin::Reply::json(500, R"({"error":"The switch failed."})"));
        service.on("GET", "/api/me", standin::Reply::json(200, c.profile));
        const auto left = await(leaveWorkspace(model.get(), space("w2", "Studio Team")));
        // The first half asserts that a result arrived, the second that it was true. The leave
        // counts as done even though the switch after it failed.
        ASSERT_TRUE(left && *left);
        const auto leave = service.last("POST", "/api/workspaces/leave");
        EXPECT_EQ(leave->body, R"({"id":"w2"})");
        // The leave names its workspace in the body and carries no space header, unlike the member
        // requests, which send the space in that header.
        EXPECT_FALSE(leave->header("x-nolvar-space").has_value());
        EXPECT_EQ(calls(service),
                  (std::vector<std::string>{"POST /api/workspaces/leave", "POST /api/workspaces/switch",
                                            "GET /api/me", "GET /api/chats"}));
        ASSERT_TRUE(model->me());
        EXPECT_EQ(s(model->me()->workspace.id), c.active);
        EXPECT_EQ(model->place(), Place::settings("account"));
        const QStringList toasts = toastTexts(*model);
        EXPECT_TRUE(toasts.contains("The workspace wasn't switched. The switch failed."))
            << s(toasts.join(" | "));
        // Comparing two booleans lets one line serve both cases: the sentence must be there when
        // the space did not open and must be absent when it did.
        EXPECT_EQ(toasts.last().startsWith("You left Studio Team. Your personal space did not open"),
                  c.didNotOpen)
            << s(toasts.join(" | "));
        EXPECT_TRUE(toasts.last().startsWith("You left Studio Team")) << s(toasts.join(" | "));
        EXPECT_EQ(model->toasts().items().last().danger, c.didNotOpen);
    }
}

// Leaving the space shown while a field holds typed text: the app follows the service at once (the switch
// does not wait for the field), the left space's chats go, and no toast says something failed.
TEST_F(WorkspaceFlow, LeavingTheActiveWorkspaceWhileAFieldHoldsTextFollowsTheServiceAtOnce) {
    // The first callback answers true, which stands for a field holding text. Nothing releases
    // this hold while the leave runs, so a switch that waited for the field would not get through.
    model->setInputHold({[] { return true; }, [] {}, [] {}});
    service.on("POST", "/api/workspaces/leave", standin::Reply::json(200, R"({"ok":true})"));
    service.on("POST", "/api/workspaces/switch", standin::Reply::json(200, R"({"ok":true})"));
    service.on("GET", "/api/me", standin::Reply::json(200, shellProfile("owner")));
    service.on("GET", "/api/chats", standin::Reply::json(200, R"({"chats":[{"id":"p-c1","title":"Mine"}]})"));
    const auto left = await(leaveWorkspace(model.get(), space("w2", "Studio Team")));
    ASSERT_TRUE(left && *left);
    EXPECT_EQ(calls(service),
              (std::vector<std::string>{"POST /api/workspaces/leave", "POST /api/workspaces/switch",
                                        "GET /api/me", "GET /api/chats"}));
    ASSERT_TRUE(model->me());
    EXPECT_EQ(s(model->me()->workspace.id), "w1");
    // Exactly one chat, the one served for the personal space, shows that the list was replaced
    // and not merged with the left space's chats.
    ASSERT_EQ(model->recents().size(), 1);
    EXPECT_EQ(s(model->recents().first().id), "p-c1");
    for (const auto& toast : model->toasts().items())
        EXPECT_FALSE(toast.danger) << s(toast.text);
    EXPECT_EQ(toastTexts(*model).last(), "You left Studio Team");
    model->setInputHold({});
}

TEST_F(WorkspaceFlow, LeavingAnotherWorkspaceRefreshesAndKeepsThePlace) {
    // The place is set beforehand so that staying put can be told apart from the move to the
    // account page that leaving the active space causes.
    model->setPlace(Place::settings("workspace"));
    service.on("POST", "/api/workspaces/leave", standin::Reply::json(200, R"({"ok":true})"));
    ASSERT_TRUE(await(leaveWorkspace(model.get(), space("w3", "Other"))).value_or(false));
    // The active space is still w2, so no switch is sent and the chats are not read again. The
    // profile alone is refreshed.
    EXPECT_EQ(calls(service), (std::vector<std::string>{"POST /api/workspaces/leave", "GET /api/me"}));
    EXPECT_EQ(model->place(), Place::settings("workspace"));
    EXPECT_EQ(toastTexts(*model).last(), "You left Other");

    service.on("POST", "/api/workspaces/leave", standin::Reply::json(403, R"({"error":"Not yours."})"));
    // The fallback is true here and false in the earlier call, so a missing result fails the test
    // in both directions.
    EXPECT_FALSE(await(leaveWorkspace(model.get(), space("w3", "Other"))).value_or(true));
    EXPECT_EQ(toastTexts(*model).last(), QString::fromUtf8("You didn't leave “Other”. Not yours."));
}

TEST_F(WorkspaceFlow, DictionaryRowsStandForPositionsSoDuplicatesStayTwo) {
    service.on(
        "GET", "/api/lexicon",
        standin::Reply::json(
            200,
            R"({"words":["Anna","Anna","Oslo"],"corrections":[{"heard":"tess","meant":"Tesquaar"},{"heard":"tess","meant":"Tess"}]})"));
    service.on("POST", "/api/lexicon",
               standin::Reply::json(
                   200, R"({"words":["Anna","Oslo"],"corrections":[{"heard":"tess","meant":"Tess"}]})"));
    DictionaryTab tab(*model, space("w2", "Studio Team"));
    tab.show();
    // The rows appear only after the asynchronous load, so the test has to wait for them before it
    // indexes into the removers.
    ASSERT_TRUE(spinUntil([&] { return tab.wordRemovers().size() == 3; }));
    EXPECT_EQ(service.last("GET", "/api/lexicon")->header("x-nolvar-space"), "w2");
    EXPECT_EQ(tab.correctionRemovers().size(), 2);
    EXPECT_EQ(tab.wordRemovers()[0]->accessibleName(), tab.wordRemovers()[1]->accessibleName());
    EXPECT_NE(tab.wordRemovers()[0], tab.wordRemovers()[1]);

    tab.wordRemovers()[1]->click();
    ASSERT_TRUE(spinUntil([&] { return tab.wordRemovers().size() == 2; }));
    // The request names the word and not its position, although the second of two equal rows was
    // clicked. The rows are then rebuilt from the reply: the corrections drop from two to one as
    // well, which the click itself did not ask for.
    EXPECT_EQ(service.last("POST", "/api/lexicon")->body, R"({"remove_words":["Anna"]})");
    EXPECT_EQ(tab.correctionRemovers().size(), 1);

    // The field empties at once and the word goes as typed; a blank word sends nothing.
    service.clearLog();
    tab.wordField()->setText("  ");
    EXPECT_FALSE(tab.addWordButton()->isEnabled());
    // Calling addWord directly bypasses the disabled button, so the method has to refuse a blank
    // word by itself. The single POST in the final list shows that it did.
    tab.addWord();
    tab.wordField()->setText(" Bergen ");
    tab.addWord();
    // This is read before waiting for the request, so the field must be emptied by addWord itself
    // and not by the reply.
    EXPECT_TRUE(tab.wordField()->text().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return service.last("POST", "/api/lexicon").has_value(); }));
    EXPECT_EQ(service.last("POST", "/api/lexicon")->body, R"({"add_words":[" Bergen "]})");
    EXPECT_EQ(calls(service), (std::vector<std::string>{"POST /api/lexicon"}));
}

TEST_F(WorkspaceFlow, AChannelListAskedForEarlierThatLandsLaterIsDropped) {
    service.on(
        "GET", "/api/settings",
        standin::Reply::json(200, R"({"settings":{"reportChannel":""},"slack":true,"can_edit":true})"));
    SpaceSettings settings;
    // The settings are loaded before the report model is built on them, and the options at the end
    // read the saved channel from the same object.
    ASSERT_TRUE(awaitVoid(settings.load("w2")));
    Space team = space("w2", "Studio Team");
    team.kind = "team";
    ReportModel report(*model, team, settings);
    // The list of the tab's first appearance, slow; then the one after "#daily" was made.
    service.on("GET", "/api/report/channels",
               delayed(200, R"({"channels":[{"id":"C1","name":"general"}]})", 600));
    auto older = report.loadChannels();
    ASSERT_TRUE(spinUntil([&] { return service.count("GET", "/api/report/channels") == 1; }));
    service.on("GET", "/api/report/channels",
               standin::Reply::json(
                   200, R"({"channels":[{"id":"C1","name":"general"},{"id":"C2","name":"daily"}]})"));
    ASSERT_TRUE(awaitVoid(report.loadChannels()));
    // Waiting for the older call gives its late reply the chance to overwrite the newer list.
    // Checking before it has landed would prove nothing.
    ASSERT_TRUE(awaitVoid(std::move(older)));
    ASSERT_EQ(report.channels().size(), 2u);
    // Had the older list won, it would hold only "general" and the option to create "#daily" would
    // be offered again, for a channel that already exists.
    const ReportModel::Options options =
        ReportModel::channelOptions(ReportModel::settingsOf(settings.data()), report.channels());
    for (const auto& [value, label] : options)
        EXPECT_NE(s(label), "New channel, #daily");
}
