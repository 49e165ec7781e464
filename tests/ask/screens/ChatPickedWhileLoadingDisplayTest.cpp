// A chat picked while the service is slow to give it, in the app's real main window on a real X server
// against nolvar-service, picked and typed through the window system: its thread shows the loading sign,
// named for a reader, from the press on; a Return pressed before it has loaded sends the words as they stood
// at the Return to that chat once it has, and words typed after it stay in the box; another chat picked
// first leaves them unsent, says so, and keeps them in their chat's box; the app ending first keeps them
// there for the next launch. The service's rows say what was sent where.

#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/ChatDrafts.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "service/Faults.h"
#include "session/Place.h"
#include "shell/Rail.h"
#include "shell/RecentList.h"
#include "support/MainWindowFixture.h"
#include "support/Xdotool.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace nolvar;
using namespace nolvar::test;

namespace {

const QString welcome = QStringLiteral("welcome-chat");
const QString plans = QStringLiteral("plans-chat");

} // namespace

class ChatPickedWhileLoadingDisplay : public ServiceWindowFixture {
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
    bool loaded(const QString& id) const {
        return screen() && screen()->conversation().id() == id && !screen()->conversation().opening() &&
               screen()->thread()->isVisible();
    }

    // The service holds the chat's next load until released.
    void holdLoad(const QString& id) {
        service->faults().add(service::Fault{
            "GET", "/api/chats/" + id.toStdString(), service::Fault::Kind::late, 500, {}, -1, 1});
    }
    bool loadHeld() {
        return spinUntil([&] { return service->faults().held() == 1; }, 10000);
    }
    // A click on a recent chat's row, its load not waited for; the place names it.
    void pick(const QString& id) {
        RecentList* recents = rail()->recentList();
        ASSERT_TRUE(spinUntil([&] { return recents->rowRect(id).has_value(); })) << id.toStdString();
        ASSERT_TRUE(settled([&] {
            QStringList ids;
            for (const ChatSummary& chat : recents->chats())
                ids << chat.id;
            return ids;
        }));
        clickThroughServer(recents, [&] { return recents->rowRect(id).value_or(QRectF()).toRect(); });
        ASSERT_TRUE(spinUntil([&] { return model().place() == Place::chat(id); })) << id.toStdString();
    }
    void open(const QString& id) {
        pick(id);
        ASSERT_TRUE(spinUntil([&] { return loaded(id); })) << id.toStdString();
    }
    void keysIntoBox() {
        clickThroughServer(box()->messageField());
        ASSERT_TRUE(spinUntil([&] { return box()->messageField()->hasFocus(); }));
    }
    void type(const QString& words) {
        const QString before = boxText();
        ASSERT_TRUE(runXTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                         QStringLiteral("5"), words}));
        ASSERT_TRUE(spinUntil([&] { return boxText().size() >= before.size() + words.size(); }))
            << boxText().toStdString();
    }
    void press(const QString& key) { ASSERT_TRUE(sendInput({QStringLiteral("key"), key})); }

    // The questions the service stored in a chat, one a line.
    std::string storedQuestions(const QString& chat) {
        std::string all;
        const auto rows = service->database().query(
            "SELECT json_extract(message, '$.text') FROM chat_messages WHERE chat = ? AND "
            "json_extract(message, '$.role') = 'u' ORDER BY position",
            {chat.toStdString()});
        for (const service::Database::Row& row : rows.value_or(std::vector<service::Database::Row>{}))
            all += service::Database::text(row[0]) + "\n";
        return all;
    }
    // The app ends as `how` ends it, and starts again signed in as before.
    void relaunch(const std::function<void()>& how) {
        QTimer tooLong;
        tooLong.setSingleShot(true);
        QObject::connect(&tooLong, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        tooLong.start(15000);
        QTimer::singleShot(0, window, how);
        ASSERT_EQ(QApplication::exec(), 0) << "the app did not quit";
        app.reset();
        engines.reset();
        Start start;
        start.size = QSize(1200, 800);
        startApp(start);
        ASSERT_TRUE(spinUntil([&] { return screen() && screen()->isVisible(); }));
    }
    QString notSentToast() const {
        for (const auto& toast : model().toasts().items())
            if (toast.text.contains(QStringLiteral("not sent")))
                return toast.text;
        return {};
    }
};

// Picked from a chat with a thread, and from the new chat's home: from the press on, and for as long as the
// service holds the load, the thread holds none of what was shown before and shows the loading sign in its
// middle, which a reader hears named; once the chat has loaded, the sign goes.
TEST_F(ChatPickedWhileLoadingDisplay, APickedChatShowsItIsLoadingFromThePressOn) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool clicks";
    struct Case {
        const char* from;
        bool home;
    };
    for (const Case& c : {Case{"the new chat's home", true}, Case{"another chat's thread", false}}) {
        SCOPED_TRACE(c.from);
        if (c.home) {
            model().setPlace(Place::chat(), {PlaceRequest::newChat()});
            ASSERT_TRUE(spinUntil([&] { return screen() && screen()->showsHome(); }));
        } else {
            open(welcome);
            ASSERT_FALSE(screen()->thread()->rows().isEmpty());
        }
        holdLoad(plans);
        pick(plans);
        ChatThread* thread = screen()->thread();
        QWidget* sign = thread->openingSign();
        EXPECT_TRUE(thread->isVisible()) << "the home stays for a chat picked";
        EXPECT_TRUE(thread->rows().isEmpty()) << "the last chat's thread stays under the picked one";
        EXPECT_TRUE(sign->isVisible()) << "a blank thread while the chat loads";
        ASSERT_TRUE(loadHeld());
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(sign);
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->text(QAccessible::Name).toStdString(), "Loading the chat");
        EXPECT_FALSE(heard->state().invisible);
        const QRect viewport = thread->scroller()->viewport()->rect();
        const QPoint middle = sign->geometry().center();
        EXPECT_LE((middle - viewport.center()).manhattanLength(), 4)
            << "the sign stands at " << middle.x() << "," << middle.y() << " in a thread of "
            << viewport.width() << "x" << viewport.height();
        shoot("chat", QStringLiteral("picked-loading-from-%1.png").arg(c.home ? "home" : "thread"));
        service->faults().release();
        ASSERT_TRUE(spinUntil([&] { return loaded(plans); }, 10000));
        EXPECT_FALSE(sign->isVisible()) << "the sign stays over the loaded chat";
    }
}

// Return in the picked chat's box while the service holds its load: the words leave the box as they stood,
// and what is typed next is the next question's. Once the chat has loaded, only the words of the Return are
// asked there, and the later ones wait in the box. Another chat picked before the load lands leaves the
// question unsent: said at once, nothing asked in either chat, and its words back in its chat's box, before
// what was typed after the Return.
TEST_F(ChatPickedWhileLoadingDisplay, AReturnWhileTheChatLoadsSendsItsWordsThereOrSaysTheyWereNot) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool types and clicks";
    const QString asked = QStringLiteral("Who books the venue?");
    const QString later = QStringLiteral("And the caterer");
    for (const bool pickedAway : {false, true}) {
        SCOPED_TRACE(pickedAway ? "another chat picked first" : "the load landing");
        open(welcome);
        const std::string inWelcome = storedQuestions(welcome);
        const std::string inPlans = storedQuestions(plans);
        holdLoad(plans);
        pick(plans);
        ASSERT_TRUE(loadHeld());
        keysIntoBox();
        type(asked);
        press(QStringLiteral("Return"));
        ASSERT_TRUE(spinUntil([&] { return boxText().isEmpty(); })) << boxText().toStdString();
        type(later);
        if (!pickedAway) {
            service->faults().release();
            ASSERT_TRUE(spinUntil(
                [&] {
                    return loaded(plans) && !screen()->conversation().busy() &&
                           storedQuestions(plans) != inPlans;
                },
                20000))
                << storedQuestions(plans);
            EXPECT_EQ(storedQuestions(plans), inPlans + asked.toStdString() + "\n")
                << "what was asked is not the words of the Return";
            EXPECT_EQ(boxText(), later) << "the words typed after the Return";
            EXPECT_EQ(storedQuestions(welcome), inWelcome);
            EXPECT_TRUE(notSentToast().isEmpty()) << notSentToast().toStdString();
            // The later words go as a question of their own.
            press(QStringLiteral("Return"));
            ASSERT_TRUE(
                spinUntil([&] { return !screen()->conversation().busy() && boxText().isEmpty(); }, 20000));
            ASSERT_TRUE(spinUntil(
                [&] { return storedQuestions(plans).ends_with(later.toStdString() + "\n"); }, 20000))
                << storedQuestions(plans);
            continue;
        }
        pick(welcome);
        EXPECT_TRUE(spinUntil([&] { return !notSentToast().isEmpty(); }))
            << "the question went unsaid; toasts: " << toastTexts().toStdString();
        EXPECT_TRUE(notSentToast().contains(QStringLiteral("Plans for the week")))
            << notSentToast().toStdString();
        ASSERT_TRUE(spinUntil([&] { return loaded(welcome); }, 10000));
        EXPECT_TRUE(boxText().isEmpty()) << "the words of another chat: " << boxText().toStdString();
        service->faults().release();
        ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 0; }));
        EXPECT_EQ(ChatDrafts::of(model()).draft(plans).text, asked + QLatin1Char(' ') + later);
        open(plans);
        EXPECT_EQ(boxText(), asked + QLatin1Char(' ') + later);
        EXPECT_FALSE(spinUntil([&] { return storedQuestions(plans) != inPlans; }, 1500))
            << "sent after all: " << storedQuestions(plans);
        EXPECT_EQ(storedQuestions(welcome), inWelcome) << "sent to the chat picked after";
    }
}

// A Return held for a loading chat, then the app ends before the load lands, by Quit or by SIGTERM: at the
// next launch the words of the Return are in that chat's box, before those typed after it, and nothing was
// asked anywhere.
TEST_F(ChatPickedWhileLoadingDisplay, AReturnHeldForALoadOutlastsTheAppsEnd) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool types and clicks";
    const QString asked = QStringLiteral("Who books the venue?");
    const QString later = QStringLiteral("And the caterer");
    struct Case {
        const char* how;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"Quit", [&] { press(QStringLiteral("ctrl+q")); }},
        {"SIGTERM", [] { ::raise(SIGTERM); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        open(welcome);
        const std::string inWelcome = storedQuestions(welcome);
        const std::string inPlans = storedQuestions(plans);
        holdLoad(plans);
        pick(plans);
        ASSERT_TRUE(loadHeld());
        keysIntoBox();
        type(asked);
        press(QStringLiteral("Return"));
        ASSERT_TRUE(spinUntil([&] { return boxText().isEmpty(); })) << boxText().toStdString();
        type(later);
        relaunch(c.end);
        service->faults().release();
        ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 0; }));
        open(plans);
        EXPECT_EQ(boxText(), asked + QLatin1Char(' ') + later) << "the held words went with the app";
        EXPECT_EQ(storedQuestions(plans), inPlans);
        EXPECT_EQ(storedQuestions(welcome), inWelcome);
        // Out of the next case's way, kept as empty.
        box()->control().clear();
        ASSERT_TRUE(spinUntil([&] { return ChatDrafts::of(model()).draft(plans).isEmpty(); }));
    }
}
