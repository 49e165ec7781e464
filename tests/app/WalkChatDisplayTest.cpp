// The keyboard walk through the chat: its home, and a thread with a question, an answer, quick replies and
// an action card. Tab goes from the ask box through the thread to the sidebar and comes back; every stop is
// shown, named and read over the accessibility bus in the order drawn (see support/FocusWalk.h). A card's
// stop tells what confirming does, and a cancelled question edit hands the keys back to its Edit.

#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatHome.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "ask/views/ActionCard.h"
#include "ask/views/Choices.h"
#include "ask/views/QuestionView.h"
#include "brain/FocusOnBus.h"
#include "design/IconButton.h"
#include "shell/PlaceView.h"
#include "shell/RecentList.h"
#include "support/FocusWalk.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>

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
    serveBetaChat(msgs);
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
    // Return on the card's own stop confirms it: the reader hears what confirming does.
    ActionCard* docked = chat->thread()->dockedCard();
    const auto stop = std::find_if(walk.forward.begin(), walk.forward.end(),
                                   [&](const FocusStop& s) { return s.widget == docked; });
    ASSERT_NE(stop, walk.forward.end()) << walk.forwardNames().toStdString();
    Card::Field due;
    due.key = "due";
    due.edit = "date";
    due.value = "2026-03-16";
    EXPECT_EQ(stop->description, "Email the pilot teams · " + ActionCard::fieldSummary(due, due.value));
}

// Tab into the recent chats starts on the open chat, not on the row the keys last left in the list.
TEST_F(WalkChat, TabIntoTheRecentChatsStartsOnTheOpenChat) {
    openThread("choices", JSON::array({"Draft the email"}));
    ASSERT_FALSE(HasFatalFailure());
    auto* recents = window->findChild<RecentList*>();
    ASSERT_TRUE(recents);
    ASSERT_TRUE(spinUntil([&] { return recents->chats().size() == 2 && recents->activeId() == "c1"; }));
    // The keys move in the list to the other chat and leave it without opening it.
    recents->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([&] { return recents->hasFocus(); }));
    const int open = recents->currentRow();
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up})
        if (recents->currentRow() == open)
            QTest::keyClick(recents, key);
    ASSERT_NE(recents->currentRow(), open);
    FocusWalk walk;
    expectSound(walk, walk.walk(plan(), screen()->composer()->messageField()));
    const auto stop = std::find_if(walk.forward.begin(), walk.forward.end(),
                                   [&](const FocusStop& s) { return s.widget == recents; });
    ASSERT_NE(stop, walk.forward.end()) << walk.forwardNames().toStdString();
    EXPECT_TRUE(stop->name.contains("Quarterly plan")) << stop->name.toStdString();
    EXPECT_FALSE(stop->name.contains("Launch notes")) << stop->name.toStdString();
}

// The question's editor gives the keys back to its Edit button when it is cancelled, by its Cancel button
// or by Escape, and the reader hears the Edit button.
TEST_F(WalkChat, ACancelledQuestionEditGivesTheKeysBackToEdit) {
    openThread("choices", JSON::array({"Draft the email"}));
    ASSERT_FALSE(HasFatalFailure());
    QuestionView* question = screen()->thread()->question(2);
    ASSERT_TRUE(question);
    IconButton* edit = question->editButton();
    ASSERT_TRUE(tabUntil(screen()->composer()->messageField(), [&] { return edit; }));
    for (const bool byEscape : {false, true}) {
        const char* how = byEscape ? "Escape" : "Cancel";
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return question->isEditing() && question->editor()->hasFocus(); }))
            << how;
        if (byEscape) {
            QTest::keyClick(question->editor(), Qt::Key_Escape);
        } else {
            QTest::keyClick(question->editor(), Qt::Key_Tab);
            QWidget* cancel = QApplication::focusWidget();
            ASSERT_TRUE(cancel);
            ASSERT_EQ(cancel->accessibleName(), "Cancel");
            QTest::keyClick(cancel, Qt::Key_Space);
        }
        ASSERT_TRUE(spinUntil([&] { return !question->isEditing(); })) << how;
        EXPECT_EQ(QApplication::focusWidget(), edit)
            << how << " left the keys with "
            << FocusWalk::describe(QApplication::focusWidget()).toStdString();
        const FocusRead read = readFocus();
        ASSERT_TRUE(read.failure.isEmpty()) << read.failure.toStdString();
        EXPECT_EQ(read.name, "Edit") << how;
        EXPECT_TRUE(read.focused) << how;
    }
}

} // namespace
