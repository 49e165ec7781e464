#include "session/AppModel.h"
#include "session/Place.h"
#include "session/Toasts.h"
#include "support/ManualScheduler.h"
#include "tests/session/SessionFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

class AppStateTest : public SessionFixture {};

Toasts::Toast plain(const QString& text) {
    Toasts::Toast toast;
    toast.text = text;
    return toast;
}

} // namespace

TEST(PlaceTest, RoutesAndEquality) {
    const struct {
        Place place;
        const char* route;
    } cases[] = {
        {Place::chat(), "/"},
        {Place::chat("c1"), "/c/:id"},
        {Place::chat(""), "/c/:id"},
        {Place::brain(), "/brain"},
        {Place::entry("e1"), "/brain/:id"},
        {Place::tasks(), "/tasks"},
        {Place::people(), "/people"},
        {Place::calendar(), "/calendar"},
        {Place::settings("account"), "/settings/account"},
        {Place::seance(), "/seance"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.place.route(), c.route);

    // A chat with the empty identifier is a chat with an identifier.
    EXPECT_NE(Place::chat(), Place::chat(""));
    EXPECT_NE(Place::chat("a"), Place::chat("b"));
    EXPECT_EQ(Place::entry("a"), Place::entry("a"));
    EXPECT_NE(Place::entry("a"), Place::chat("a"));
    EXPECT_EQ(qHash(Place::settings("account")), qHash(Place::settings("account")));
    EXPECT_NE(qHash(Place::chat()), qHash(Place::chat("")));
}

TEST_F(AppStateTest, FreshModel) {
    EXPECT_EQ(model->phase(), AppModel::Phase::launching);
    EXPECT_FALSE(model->me());
    EXPECT_TRUE(model->recents().isEmpty());
    EXPECT_EQ(model->place(), Place::chat());
    EXPECT_FALSE(model->opened());
    EXPECT_EQ(model->newChatToken(), 0);
    EXPECT_TRUE(model->adding().isEmpty());
    EXPECT_TRUE(model->asking().isEmpty());
    EXPECT_TRUE(model->toasts().items().isEmpty());
}

TEST_F(AppStateTest, PlaceNotifiesOnChangeAndReportsEveryAssignment) {
    Track::setConsent("yes");
    QSignalSpy changed(model.get(), &AppModel::placeChanged);

    model->setPlace(Place::chat("c1"));
    model->setPlace(Place::chat("c1"));
    model->setPlace(Place::chat("c2"));
    model->setPlace(Place::brain());
    EXPECT_EQ(changed.count(), 3);
    // Screens are reported by route; repeated and chat-to-chat moves send nothing new.
    const auto screens = queued("screen");
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].props.value("path").text(), "/c/:id");
    EXPECT_EQ(screens[1].props.value("path").text(), "/brain");
}

// While something holds the user's input, each verb of the door says who asks: the user's latest request
// waits and brings the holder forward, and one for the place shown drops the waiting one; the app's
// follow-ups wait quietly and never take the place of the user's; a new name for the place shown passes at
// once. Let go, the waiting change happens only after the event that let it go has been handled, and not
// while something holds again.
TEST_F(AppStateTest, TheDoorHearsWhoAsksAndLetsTheWaitingChangeThroughAfterTheEvent) {
    bool holds = false;
    int shown = 0;
    model->setInputHold({[&] { return holds; }, [&] { ++shown; }, {}});
    enum class Who { user, app, rename };
    struct Ask {
        Who who;
        Place place;
        bool newChat = false;
    };
    struct Case {
        const char* what;
        Place from;
        std::vector<Ask> asks; // while held
        Place during;
        int shows;
        std::optional<Place> waiting;
        int newChats; // once let go
    };
    const Place account = Place::settings("account");
    const Case cases[] = {
        {"the user's latest request waits",
         Place::tasks(),
         {{Who::user, Place::chat(), true}, {Who::user, account}},
         Place::tasks(),
         2,
         account,
         0},
        {"a request for the place shown drops the waiting one",
         Place::tasks(),
         {{Who::user, Place::chat(), true}, {Who::user, Place::tasks()}},
         Place::tasks(),
         2,
         std::nullopt,
         0},
        {"a new chat asked on the new chat shown waits",
         Place::chat(),
         {{Who::user, Place::chat(), true}},
         Place::chat(),
         1,
         Place::chat(),
         1},
        {"a follow-up waits quietly",
         Place::chat("c1"),
         {{Who::app, Place::chat()}},
         Place::chat("c1"),
         0,
         Place::chat(),
         0},
        {"a follow-up never replaces the user's request",
         Place::tasks(),
         {{Who::user, account}, {Who::app, Place::chat()}},
         Place::tasks(),
         1,
         account,
         0},
        {"the user's request replaces a waiting follow-up",
         Place::chat("c1"),
         {{Who::app, Place::chat()}, {Who::user, Place::people()}},
         Place::chat("c1"),
         1,
         Place::people(),
         0},
        {"a new name for the place shown passes at once",
         Place::chat(),
         {{Who::user, account}, {Who::rename, Place::chat("c9")}},
         Place::chat("c9"),
         1,
         account,
         0},
        {"a new name for a screen of another kind no longer shown does nothing",
         Place::tasks(),
         {{Who::rename, Place::chat("c9")}},
         Place::tasks(),
         0,
         std::nullopt,
         0},
        {"a new name for a chat no longer shown does nothing",
         Place::chat("c1"),
         {{Who::rename, Place::chat("c9")}},
         Place::chat("c1"),
         0,
         std::nullopt,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        holds = false;
        model->setPlace(c.from);
        holds = true;
        shown = 0;
        const qint64 token = model->newChatToken();
        for (const Ask& ask : c.asks) {
            const QList<PlaceRequest> requests =
                ask.newChat ? QList{PlaceRequest::newChat()} : QList<PlaceRequest>();
            if (ask.who == Who::user)
                model->setPlace(ask.place, requests);
            else if (ask.who == Who::app)
                model->followUp(ask.place);
            else
                // The new chat takes an id.
                model->renameShown(Place::chat(), ask.place);
        }
        EXPECT_EQ(model->place(), c.during);
        EXPECT_EQ(shown, c.shows);
        EXPECT_EQ(model->waitingPlace(), c.waiting);
        EXPECT_EQ(model->newChatToken(), token);

        // Let go, then held again before the event loop runs: still waiting, and the user's change is said
        // again.
        const int saidAgain = model->userWaits() ? 1 : 0;
        holds = false;
        model->inputHoldChanged();
        holds = true;
        QCoreApplication::processEvents();
        EXPECT_EQ(model->place(), c.during);
        EXPECT_EQ(model->waitingPlace(), c.waiting);
        EXPECT_EQ(shown, c.shows + saidAgain);

        holds = false;
        model->inputHoldChanged();
        EXPECT_EQ(model->place(), c.during) << "the change ran inside the event that let the input go";
        QCoreApplication::processEvents();
        EXPECT_EQ(model->place(), c.waiting.value_or(c.during));
        EXPECT_EQ(model->newChatToken(), token + c.newChats);
        EXPECT_FALSE(model->waitingPlace());
        EXPECT_EQ(shown, c.shows + saidAgain);
    }
}

// A follow-up (a chat found gone) that comes while the user's change waits stands behind it: the user's
// change happening replaces it, and the user's change dropped ("Keep editing", or a request for the place
// shown) lets it run, quietly, once nothing holds the input.
TEST_F(AppStateTest, AFollowUpPushedAsideRunsOnceTheUsersChangeIsSettled) {
    bool holds = false;
    int shown = 0;
    model->setInputHold({[&] { return holds; }, [&] { ++shown; }, {}});
    enum class Settle { happens, kept, placeShown };
    struct Case {
        const char* what;
        Settle settle;
        std::optional<Place> waiting; // once settled, while still held
        Place after;                  // once let go
    };
    const Place account = Place::settings("account");
    const Case cases[] = {
        {"the user's change happens", Settle::happens, std::nullopt, account},
        {"the user keeps editing", Settle::kept, Place::chat(), Place::chat()},
        {"a request for the place shown", Settle::placeShown, Place::chat(), Place::chat()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        holds = false;
        model->setPlace(Place::chat("gone"));
        holds = true;
        model->setPlace(account);
        model->followUp(Place::chat());
        EXPECT_EQ(model->waitingPlace(), account);
        shown = 0;
        switch (c.settle) {
        case Settle::happens:
            holds = false;
            model->inputHoldChanged();
            QCoreApplication::processEvents();
            break;
        case Settle::kept:
            model->dropWaitingPlace();
            break;
        case Settle::placeShown:
            model->setPlace(Place::chat("gone"));
            --shown;
            break;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(model->waitingPlace(), c.waiting);
        EXPECT_FALSE(model->userWaits());
        EXPECT_EQ(shown, 0) << "a follow-up came forward";
        holds = false;
        model->inputHoldChanged();
        QCoreApplication::processEvents();
        EXPECT_EQ(model->place(), c.after);
        EXPECT_FALSE(model->waitingPlace());
    }
}

// The user's switch of workspace while something holds their input waits as a change of place does, and the
// holder comes forward: nothing reaches the service until the input is let go; dropped, it never does.
TEST_F(AppStateTest, TheUsersSwitchOfWorkspaceWaitsForTheHeldInput) {
    bootSignedIn();
    service.on("POST", "/api/workspaces/switch", standin::Reply::json(200, R"({"ok":true})"));
    bool holds = true;
    int shown = 0;
    model->setInputHold({[&] { return holds; }, [&] { ++shown; }, {}});
    const QString other = model->me()->workspaces.last().id;
    ASSERT_NE(other, model->me()->workspace.id);
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept editing" : "let go");
        holds = true;
        shown = 0;
        ASSERT_TRUE(awaitVoid(model->switchWorkspace(other)));
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(model->userWaits());
        EXPECT_EQ(model->waitingPlace(), Place::chat());
        if (kept)
            model->dropWaitingPlace();
        holds = false;
        model->inputHoldChanged();
        const int switches = kept ? 0 : 1;
        EXPECT_TRUE(spinUntil([&] { return service.count("POST", "/api/workspaces/switch") == switches; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(service.count("POST", "/api/workspaces/switch"), switches);
    }
}

TEST_F(AppStateTest, ProfileIsEqualByItsDocument) {
    bootSignedIn();
    QSignalSpy changed(model.get(), &AppModel::meChanged);
    // The same document decoded again changes nothing.
    ASSERT_TRUE(awaitVoid(model->refresh()));
    EXPECT_EQ(changed.count(), 0);
    service.on("GET", "/api/me", standin::Reply::json(200, profileJSON("yes", "Ada King")));
    ASSERT_TRUE(awaitVoid(model->refresh()));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model->me()->account.name, "Ada King");
}

TEST_F(AppStateTest, ToastsKeepTheNewestThree) {
    Toasts& toasts = model->toasts();
    QSignalSpy changed(&toasts, &Toasts::itemsChanged);
    const Toasts::Toast first = plain("one");
    toasts.present(first);
    toasts.present(plain("two"));
    toasts.present(plain("two"));
    toasts.present(plain("four"));
    ASSERT_EQ(toasts.items().size(), 3);
    EXPECT_EQ(toasts.items()[0].text, "two");
    EXPECT_EQ(toasts.items()[2].text, "four");
    // Equal texts are two toasts.
    EXPECT_NE(toasts.items()[0], toasts.items()[1]);
    EXPECT_EQ(changed.count(), 4);

    // A dismissal of an unknown toast still tells the observers.
    toasts.dismiss(first.id);
    EXPECT_EQ(toasts.items().size(), 3);
    EXPECT_EQ(changed.count(), 5);
}

TEST_F(AppStateTest, ToastLifetimes) {
    Toasts& toasts = model->toasts();
    bool undone = false;
    Toasts::Toast undo = plain("Chat deleted");
    undo.action = "Undo";
    undo.run = [&] { undone = true; };
    toasts.present(plain("Saved"));
    toasts.present(undo);

    clock->advance(3499);
    EXPECT_EQ(toasts.items().size(), 2);
    clock->advance(1);
    ASSERT_EQ(toasts.items().size(), 1);
    EXPECT_EQ(toasts.items()[0].text, "Chat deleted");
    clock->advance(3499);
    EXPECT_EQ(toasts.items().size(), 1);
    clock->advance(1);
    EXPECT_TRUE(toasts.items().isEmpty());

    // Pressing the button runs it and removes the toast; the timed removal later finds nothing.
    toasts.present(undo);
    toasts.items()[0].run();
    toasts.dismiss(undo.id);
    EXPECT_TRUE(undone);
    EXPECT_TRUE(toasts.items().isEmpty());
    clock->advance(7000);
    EXPECT_TRUE(toasts.items().isEmpty());
}

TEST_F(AppStateTest, ErrorsShowAsDangerToastsButCancellationsNowhere) {
    Toasts& toasts = model->toasts();
    toasts.showError(Failure(Cancelled{}));
    toasts.showError(Door::Error(Cancelled{}));
    EXPECT_TRUE(toasts.items().isEmpty());

    toasts.showError(Failure(APIError::offline()));
    toasts.showError(Door::Error(Door::Refusal::failed));
    ASSERT_EQ(toasts.items().size(), 2);
    EXPECT_EQ(toasts.items()[0].text, "We couldn't reach Nolvar. Check your connection and try again.");
    EXPECT_TRUE(toasts.items()[0].danger);
    EXPECT_FALSE(toasts.items()[0].action);
    EXPECT_EQ(toasts.items()[1].text, "Signing in didn't go through. Try again.");
    clock->advance(3500);
    EXPECT_TRUE(toasts.items().isEmpty());
}
