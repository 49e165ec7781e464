// The keyboard walk through the chat: its home, and a thread with a question, an answer, quick replies and
// an action card. Tab goes from the ask box through the thread to the sidebar and comes back; every stop is
// shown, named and read over the accessibility bus in the order drawn (see support/FocusWalk.h).

#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatHome.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "ask/views/ActionCard.h"
#include "ask/views/Choices.h"
#include "shell/PlaceView.h"
#include "support/FocusWalk.h"
#include "support/MainWindowFixture.h"

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

class WalkChat : public StandInWindowFixture {
protected:
    void SetUp() override {
        StandInWindowFixture::SetUp();
        service.on("GET", "/api/limits", standin::Reply::json(200, R"({"label":"Pro","rows":[]})"));
        service.on("GET", "/api/home",
                   standin::Reply::json(200, R"({"chips":[{"icon":"calendar","text":"What is on my week?"},)"
                                             R"({"icon":"list-todo","text":"What do I owe people?"}]})"));
        Start start;
        start.size = QSize(1200, 820);
        startApp(start);
        ASSERT_TRUE(spinUntil([&] { return screen() && screen()->isVisible(); }));
    }
    ChatScreen* screen() const { return shownScreen<ChatScreen>(); }
    void openThread(const QString& key, const JSON& value);

    // The place's walk: the ask box, the thread above it, then the sidebar.
    WalkPlan plan() const {
        WalkPlan plan;
        plan.root = window;
        plan.regions = {screen()->composer(), mainView()->placeView(), mainView()->side()};
        return plan;
    }
    void expectSound(FocusWalk& walk, const QStringList& failures) {

        EXPECT_TRUE(failures.isEmpty())
            << failures.join("\n").toStdString() << "\nTab went: " << walk.forwardNames().toStdString();
    }
};

TEST_F(WalkChat, Home) {
    ChatScreen* chat = screen();
    ASSERT_TRUE(spinUntil([&] { return chat->home()->chipButtons().size() == 2; }));
    FocusWalk walk;
    expectSound(walk, walk.walk(plan(), chat->composer()->messageField()));
}

// A stored chat of a question, an answer with a source, and a question whose answer has `key`.
void WalkChat::openThread(const QString& key, const JSON& value) {
    JSON answer = JSON::object({{"role", "m"}, {"text", "Here is the task."}});
    answer.set(key, value);
    const JSON msgs = JSON::array(
        {JSON::object({{"role", "u"}, {"text", "What did we decide about the beta?"}}),
         JSON::object({{"role", "m"},
                       {"text", "We ship the **beta** on Friday, after one more review."},
                       {"sources", JSON::array({JSON::object(
                                       {{"id", "m1"}, {"title", "Weekly sync"}, {"day", "2026-03-05"}})})}}),
         JSON::object({{"role", "u"}, {"text", "Make a task of the email"}}), answer});
    service.on(
        "GET", "/api/chats/:id",
        standin::Reply::json(
            200, JSON::object({{"chat", JSON::object({{"id", "c1"}, {"title", "Beta"}, {"msgs", msgs}})}})
                     .encoded()
                     .toStdString()));
    model().setPlace(Place::chat("c1"));
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->conversation().messages().size() == 4; }));
}

TEST_F(WalkChat, AThreadWithQuickReplies) {
    openThread("choices", JSON::array({"Draft the email", "Make it weekly"}));
    ASSERT_FALSE(HasFatalFailure());
    ChatScreen* chat = screen();
    ASSERT_TRUE(
        spinUntil([&] { return chat->thread()->choices() && chat->thread()->choices()->isVisible(); }));
    QTest::qWait(300);
    shootBoth("walk", "chat-quick-replies");
    FocusWalk walk;
    expectSound(walk, walk.walk(plan(), chat->composer()->messageField()));
}

TEST_F(WalkChat, AThreadWithACard) {
    const JSON card = JSON::object(
        {{"id", "k1"},
         {"verb", "create_task"},
         {"title", "Add a task: Email the pilot teams"},
         {"confirm", "Add task"},
         {"fields",
          JSON::array(
              {JSON::object({{"key", "title"}, {"label", "Task"}, {"value", "Email the pilot teams"}}),
               JSON::object({{"key", "due"}, {"label", "Due"}, {"edit", "date"}, {"value", "2026-03-16"}})})},
         {"state", "open"}});
    openThread("card", card);
    ASSERT_FALSE(HasFatalFailure());
    ChatScreen* chat = screen();
    ASSERT_TRUE(
        spinUntil([&] { return chat->thread()->dockedCard() && chat->thread()->dockedCard()->isVisible(); }));
    QTest::qWait(300);
    shootBoth("walk", "chat-card");
    FocusWalk walk;
    expectSound(walk, walk.walk(plan(), chat->composer()->messageField()));
}

} // namespace
