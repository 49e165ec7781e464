#include "session/AppModel.h"
#include "session/Place.h"
#include "session/Toasts.h"
#include "support/ManualScheduler.h"
#include "tests/session/SessionFixture.h"

#include <QSignalSpy>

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
