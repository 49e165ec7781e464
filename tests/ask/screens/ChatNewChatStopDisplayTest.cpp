// A new chat's first question stopped before any word of its answer came, in the app's real main window on
// a real X server against nolvar-service, typed and pressed through the window system: the chat has its id
// from the send on, so the question stays in the chat the service made, the words typed after the Stop stay
// in that chat's box, and the next question goes to that same chat.

#include "ask/composer/CircleButton.h"
#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/ChatDrafts.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "ask/views/QuestionView.h"
#include "service/Faults.h"
#include "session/Place.h"
#include "support/MainWindowFixture.h"
#include "support/Xdotool.h"

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

class ChatNewChatStopDisplay : public ServiceWindowFixture {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        Start start;
        start.size = QSize(1200, 800);
        startApp(start);
        ASSERT_TRUE(spinUntil([&] { return screen() && screen()->isVisible(); }));
    }

    ChatScreen* screen() const { return shownScreen<ChatScreen>(); }
    Composer* box() const { return screen() ? screen()->composer() : nullptr; }
    QString boxText() const { return box() ? box()->field().text : QStringLiteral("<no box>"); }

    // Words typed through the X server into the box shown, which the keys are given by a click.
    void typeIntoBox(const QString& words) {
        clickThroughServer(box()->messageField());
        ASSERT_TRUE(spinUntil([&] { return box()->messageField()->hasFocus(); }));
        ASSERT_TRUE(runXTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                         QStringLiteral("5"), words}));
        ASSERT_TRUE(spinUntil([&] { return boxText() == words; })) << boxText().toStdString();
    }
    std::string storedText(const std::string& chat, int position) {
        return query("SELECT json_extract(message, '$.text') FROM chat_messages WHERE chat = '" + chat +
                     "' AND position = " + std::to_string(position));
    }
};

TEST_F(ChatNewChatStopDisplay, AQuestionStoppedBeforeItsFirstWordStaysInTheChatItMade) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool types and clicks";
    const QString first = QStringLiteral("Where did we leave the budget?");
    const QString second = QStringLiteral("And the plan?");
    model().setPlace(Place::chat(), {PlaceRequest::newChat()});
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->showsHome(); }));
    const std::string chatsBefore = query("SELECT count(*) FROM chats");

    // The service makes the chat and keeps the question, then is slow to say anything of it.
    service->faults().add(service::Fault{"POST", "/api/ask", service::Fault::Kind::stall, 500, {}, -1, 1});
    typeIntoBox(first);
    ASSERT_TRUE(sendInput({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000));
    EXPECT_EQ(query("SELECT count(*) FROM chats"), std::to_string(std::stoi(chatsBefore) + 1));
    ChatThread* thread = screen()->thread();
    ASSERT_TRUE(spinUntil(
        [&] { return thread->isVisible() && thread->composer()->sendButton()->accessibleName() == "Stop"; }));
    EXPECT_FALSE(screen()->conversation().live()) << "a word came before the Stop";
    const int abandoned = service->faults().abandoned();
    clickThroughServer(thread->composer()->sendButton());
    ASSERT_TRUE(spinUntil([&] { return service->faults().abandoned() > abandoned; }, 10000));
    ASSERT_TRUE(spinUntil([&] { return !screen()->conversation().busy(); }, 10000));

    // The question stays, without an answer or an error, in the chat the service made and lists.
    const std::optional<QString> id = screen()->conversation().id();
    ASSERT_TRUE(id) << "the chat has no id after the Stop";
    const std::string chat = id->toStdString();
    EXPECT_EQ(query("SELECT count(*) FROM chats WHERE id = '" + chat + "'"), "1")
        << "the chat on screen is not the one the service made";
    EXPECT_EQ(storedText(chat, 0), first.toStdString());
    EXPECT_EQ(model().place(), Place::chat(*id));
    ASSERT_EQ(screen()->conversation().messages().size(), 1);
    ASSERT_TRUE(thread->question(0));
    EXPECT_EQ(thread->question(0)->message().text, first);
    EXPECT_EQ(thread->composer()->sendButton()->accessibleName(), "Send");

    // Words typed after the Stop are that chat's, not the space's new chat's.
    typeIntoBox(second);
    EXPECT_FALSE(screen()->showsHome());
    EXPECT_EQ(ChatDrafts::of(model()).draft(id).text, second);
    EXPECT_TRUE(ChatDrafts::of(model()).draft(std::nullopt).isEmpty())
        << "the words went to the new chat's box";

    // The next question goes to the same chat: one chat at the service holds both questions.
    ASSERT_TRUE(sendInput({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(spinUntil(
        [&] {
            const Conversation& shown = screen()->conversation();
            return !shown.busy() && shown.messages().size() == 3 && !shown.messages().last().error;
        },
        20000));
    EXPECT_EQ(screen()->conversation().id(), id);
    EXPECT_EQ(query("SELECT count(*) FROM chats"), std::to_string(std::stoi(chatsBefore) + 1))
        << "the next question made a second chat";
    EXPECT_EQ(storedText(chat, 0), first.toStdString());
    EXPECT_EQ(storedText(chat, 2), second.toStdString());
    ASSERT_TRUE(thread->question(0) && thread->question(1));
    EXPECT_EQ(thread->question(0)->message().text, first);
    EXPECT_EQ(thread->question(1)->message().text, second);
    EXPECT_TRUE(boxText().isEmpty());
}
