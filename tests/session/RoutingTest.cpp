/*
 * Drives the app model with links, notification taps and direct openSeance calls, then checks
 * where the user ends up and what the séance was told. The results are read from the model's
 * place, new-chat token and asking, and from the recording séance fake that the fixture hands to
 * the model. Starts need the event loop, so checks on them follow a spin or processEvents. The
 * table tests call SetUp and TearDown for each row, so that no row inherits the model of another.
 */
#include "session/SettingsTab.h"
#include "tests/session/SessionFixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

class RoutingTest : public SessionFixture {
protected:
    // The people screen differs from the new chat a fresh model shows, so a refused link, which
    // leaves the place alone, can be told from one that opens a chat.
    void signedIn() {
        bootSignedIn();
        model->setPlace(Place::people());
    }
};

CalendarPort::Item meeting(const QString& uid, bool call, QStringList guests) {
    CalendarPort::Item item;
    item.uid = uid;
    item.title = "Standup";
    item.looksLikeACall = call;
    item.guests = std::move(guests);
    // With exactly one invitee here, the notification table can read a count of 1 as a calendar
    // item matched by uid and 0 as none matched.
    item.invitees = {{"Bo", "bo@example.com"}};
    return item;
}

} // namespace

TEST_F(RoutingTest, LinksByPhase) {
    struct Case {
        const char* link;
        bool signedIn;
        bool handled;
        Place place;
        qint64 token;
        const char* asking;
    };
    // Signed out, the place stays a new chat; signed in, it starts on the people screen.
    const Case cases[] = {
        {"tesquaar://chat?id=c7", true, true, Place::chat("c7"), 0, ""},
        {"tesquaar://entry?id=e1", true, true, Place::entry("e1"), 0, ""},
        {"tesquaar://entry", true, true, Place::brain(), 0, ""},
        {"tesquaar://tasks", true, true, Place::tasks(), 0, ""},
        {"tesquaar://brain", true, true, Place::brain(), 0, ""},
        {"tesquaar://ask?voice=1", true, true, Place::chat(), 1, "voice"},
        {"tesquaar://chat", true, true, Place::chat(), 1, "type"},
        {"tesquaar://settings", true, true, Place::settings("account"), 0, ""},
        {"tesquaar://settings?tab=workspace", true, true, Place::settings("workspace"), 0, ""},
        {"tesquaar://nowhere", true, false, Place::people(), 0, ""},
        {"https://example.com/chat?id=1", true, false, Place::people(), 0, ""},
        {"TESQUAAR://tasks", true, false, Place::people(), 0, ""},
        {"tesquaar://chat?id=c7", false, true, Place::chat(), 0, ""},
        {"tesquaar://ask", false, true, Place::chat(), 0, ""},
        {"tesquaar://settings?tab=account", false, false, Place::chat(), 0, ""},
        {"tesquaar://seance", false, true, Place::seance(), 0, ""},
        {"tesquaar://seance", true, true, Place::seance(), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        SetUp();
        // A row with signedIn false never runs boot, so it sees the model as constructed. There
        // chat?id=c7 is reported as handled while the place stays on the new chat, and only the
        // séance link moves it.
        if (c.signedIn)
            signedIn();
        EXPECT_EQ(model->openLink(c.link), c.handled);
        EXPECT_EQ(model->place(), c.place);
        // A fresh model starts at 0, so 1 means this very link asked for a new chat; chat?id=c7
        // opens a chat by its id and leaves it at 0.
        EXPECT_EQ(model->newChatToken(), c.token);
        EXPECT_EQ(model->asking(), c.asking);
        TearDown();
        store->items.clear();
    }
}

TEST_F(RoutingTest, LinksReplayedWhileLaunchingChangeNothingButTheSeance) {
    EXPECT_TRUE(model->openLink("tesquaar://chat?id=c1"));
    EXPECT_FALSE(model->openLink("tesquaar://settings"));
    EXPECT_EQ(model->place(), Place::chat());
    // A séance link from outside plans the séance at once; it records once someone is known to be signed in.
    EXPECT_TRUE(model->openLink("tesquaar://seance?uid=u1&title=Standup&start=1"));
    EXPECT_EQ(model->place(), Place::seance());
    EXPECT_EQ(seance.plannedTitle, "Standup");
    settle();
    EXPECT_TRUE(seance.starts.isEmpty());
    bootSignedIn();
    ASSERT_TRUE(spinUntil([&] { return !seance.starts.isEmpty(); }));
    EXPECT_EQ(seance.starts, QList<bool>{false});
}

TEST_F(RoutingTest, NothingOpensTheMicrophoneWhileSignedOut) {
    // Asked while launching, then the phase turns out signed out; then asked while signed out, by a link
    // and by a meeting reminder's Record.
    EXPECT_TRUE(model->openLink("tesquaar://seance?start=1"));
    // No token is stored, so boot ends signed out, and the start asked for while launching must
    // not come through later.
    ASSERT_TRUE(awaitVoid(model->boot()));
    ASSERT_EQ(model->phase(), AppModel::Phase::signedOut);
    EXPECT_TRUE(model->openLink("tesquaar://seance?uid=u1&title=Standup&start=1"));
    model->handleNotification(AppModel::recordAction, QVariantMap{{"uid", "u2"}, {"title", "Review"}});
    // The predicate never holds, so this runs the event loop until its limit and gives a start
    // from one of the three requests time to be recorded.
    spinUntil([] { return false; }, 200);
    EXPECT_TRUE(seance.starts.isEmpty());
}

TEST_F(RoutingTest, NotificationTaps) {
    struct Case {
        const char* name;
        QString action;
        QVariantMap info;
        QList<CalendarPort::Item> upcoming;
        // An empty optional means the setter was never called. The "no calendar match" row plans
        // an empty guest list and capture false, while "nudge" plans nothing, and the two must
        // stay distinct.
        std::optional<QString> title;
        std::optional<QStringList> guests;
        std::optional<bool> capture;
        int invitees;
        QString participants;
        int starts;
        bool seanceScreen;
    };
    // What the notification carries wins over the calendar: the record row keeps Ann, Bo and call
    // true although the matching item says X and false. Only the invitees come from that item.
    const QVariantMap record{
        {"uid", "u1"}, {"title", "Standup"}, {"call", true}, {"guests", QStringList{"Ann", "Bo"}}};
    // With no call or guests here, they come from the calendar item with the same uid. A shared
    // title is not enough: u2 is also "Standup" and is not matched.
    const QVariantMap bare{{"uid", "u1"}, {"title", "Standup"}};
    // In "wrong kinds" the number given as uid and the guest list holding a 3 count as absent. The
    // uid then reads as empty, which matches the item with an empty uid and takes its guest Cy.
    const Case cases[] = {
        {"record",
         "seance.record",
         record,
         {meeting("u1", false, {"X"})},
         "Standup",
         QStringList{"Ann", "Bo"},
         true,
         1,
         "Ann, Bo",
         1,
         true},
        {"tap on reminder",
         "default",
         record,
         {},
         "Standup",
         QStringList{"Ann", "Bo"},
         true,
         0,
         "Ann, Bo",
         0,
         true},
        {"from the calendar",
         "default",
         bare,
         {meeting("u1", true, {"Cy"})},
         "Standup",
         QStringList{"Cy"},
         true,
         1,
         "Cy",
         0,
         true},
        {"no calendar match",
         "default",
         bare,
         {meeting("u2", true, {"Cy"})},
         "Standup",
         QStringList{},
         false,
         0,
         "",
         0,
         true},
        {"wrong kinds",
         "default",
         QVariantMap{{"uid", 5}, {"title", "T"}, {"call", "yes"}, {"guests", QVariantList{"A", 3}}},
         {meeting("", true, {"Cy"})},
         "T",
         QStringList{"Cy"},
         true,
         1,
         "Cy",
         0,
         true},
        {"nudge",
         "default",
         QVariantMap{{"nudge", true}},
         {},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         0,
         "",
         0,
         true},
        {"nothing",
         "default",
         QVariantMap{{"uid", "u1"}},
         {},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         0,
         "",
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        bootSignedIn();
        calendar.items = c.upcoming;
        // SetUp does not touch the fake, so what boot and the row before recorded is wiped here.
        // Assigning in place keeps the address the model was given.
        seance = FakeSeance();
        model->handleNotification(c.action, c.info);
        EXPECT_EQ(seance.plannedTitle, c.title);
        EXPECT_EQ(seance.plannedGuests, c.guests);
        EXPECT_EQ(seance.captures, c.capture);
        EXPECT_EQ(seance.plannedInvitees.value_or(QList<CalendarPort::Invitee>{}).size(), c.invitees);
        EXPECT_EQ(seance.participantsText, c.participants);
        EXPECT_EQ(model->place() == Place::seance(), c.seanceScreen);
        QCoreApplication::processEvents();
        EXPECT_EQ(seance.starts.size(), c.starts);
        TearDown();
    }
}

TEST_F(RoutingTest, ABusySeanceIsNeitherPlannedNorStarted) {
    bootSignedIn();
    for (const auto state :
         {SeancePort::State::listening, SeancePort::State::preparing, SeancePort::State::idle}) {
        seance = FakeSeance();
        seance.currentState = state;
        // Idle with something unsent counts as busy too, so the third state is refused like the
        // other two.
        seance.unsent = state == SeancePort::State::idle;
        model->setPlace(Place::chat());
        model->openSeance(true, "u1", "Standup", true, QStringList{"Ann"});
        QCoreApplication::processEvents();
        EXPECT_EQ(model->place(), Place::seance());
        EXPECT_FALSE(seance.plannedTitle);
        EXPECT_TRUE(seance.starts.isEmpty());
    }

    // The menu's séance entry while idle: nothing planned, the séance starts and keeps a typed title.
    seance = FakeSeance();
    seance.typed = "  My notes ";
    seance.participantsText = "Kept";
    model->openSeance(true, "", "");
    EXPECT_FALSE(seance.plannedTitle);
    ASSERT_TRUE(spinUntil([&] { return !seance.starts.isEmpty(); }));
    // The fake's start only records and leaves the state idle, so the openSeance below still finds
    // a free séance and can plan it.
    EXPECT_EQ(seance.starts, QList<bool>{true});

    // Participants that are already written stay.
    model->openSeance(false, "u1", "Standup", false, QStringList{"Ann"});
    EXPECT_EQ(seance.participantsText, "Kept");
    EXPECT_EQ(seance.captures, false);
}

// The tabs the palette offers and the settings screen shows, and the place each opens.
TEST_F(RoutingTest, SettingsTabsInOrderOpenTheirPlace) {
    const auto& tabs = SettingsTab::all();
    ASSERT_EQ(tabs.size(), 9);
    QStringList keys;
    for (const auto& tab : tabs)
        keys << tab.key;
    EXPECT_EQ(keys, QStringList({"account", "calendars", "device", "workspace", "nolvar", "integrations",
                                 "dictionary", "report", "usage"}));
    EXPECT_EQ(tabs[2].label, "This computer");
    // Equality takes the label into account: both have the key "device" and only the labels
    // differ.
    EXPECT_FALSE((SettingsTab{"device", "Device"}) == tabs[2]);
    EXPECT_EQ(qHash(tabs[0]), qHash(SettingsTab{"account", "Account"}));

    signedIn();
    openSettingsTab(*model, tabs[2]);
    EXPECT_EQ(model->place(), Place::settings("device"));
}
