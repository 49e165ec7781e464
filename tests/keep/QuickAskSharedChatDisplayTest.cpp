// Quick ask's panel and the main window on the same chat, under Xvfb against nolvar-service, typed and
// clicked through the window system: "Open in window" keeps the words already typed in the window's box for
// that chat and puts the panel's after them; the chat has one running question, shown with Stop in whichever
// window shows the chat, which either window's Stop ends and whose end both take; and a new chat's "Open in
// window" works from its first question's send, before any word of its answer. The panel's words outlast
// the app's end: a new chat's come back in its box, a reply's in its chat's box in the window. Keys typed
// at once after New chat all land in its box. A question
// whose answer fails once the panel is put away is said in a toast that leads to it.

#include "ask/composer/CircleButton.h"
#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "design/IconButton.h"
#include "keep/PanelController.h"
#include "keep/PanelView.h"
#include "keep/QuickAsk.h"
#include "service/Faults.h"
#include "shell/TrayMenu.h"
#include "support/MainWindowFixture.h"
#include "support/Xdotool.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace nolvar;
using namespace nolvar::test;

class QuickAskSharedChatDisplay : public ServiceWindowFixture {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        Start start;
        start.activate = false;
        startApp(start);
        if (!hasXdotool())
            GTEST_SKIP() << "xdotool types and clicks";
        quick().start(app->model(), [this] { app->openMain(); });
        ASSERT_TRUE(spinUntil([&] { return app->model().me().has_value(); }));
        panel = dynamic_cast<PanelController*>(&quick().panel());
        ASSERT_TRUE(panel);
    }

    QuickAsk& quick() { return engines->quickAsk(); }
    Conversation& panelChat() { return quick().conversation(); }
    ChatScreen* window() const { return shownScreen<ChatScreen>(); }

    // The panel shown anew, its box with the keys.
    void showPanel() {
        quick().show();
        ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel->panel(), patientMs));
    }
    // A chat made by a question answered in the panel; its id.
    QString answeredChat(const QString& question) {
        showPanel();
        panelChat().send(question);
        EXPECT_TRUE(
            spinUntil([&] { return !panelChat().busy() && panelChat().messages().size() == 2; }, 20000));
        return panelChat().id().value_or(QString());
    }
    // Words typed in the panel's box; the box is found anew each time, as the panel builds it again when
    // its chat changes.
    void typeInPanel(const QString& words) {
        const auto box = [&] { return panel->isVisible() ? panel->view()->composer() : nullptr; };
        ASSERT_TRUE(settled([&] { return reinterpret_cast<quintptr>(box()); }));
        ASSERT_TRUE(spinUntil([&] { return box() && box()->messageField()->hasFocus(); }));
        ASSERT_TRUE(runXTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                         QStringLiteral("5"), words}));
        ASSERT_TRUE(spinUntil([&] { return box() && box()->field().text == words; }))
            << (box() ? box()->field().text.toStdString() : "no box");
    }
    // The chat shown in the main window, once loaded.
    void openInMain(const QString& id) {
        app->openMain();
        app->model().setPlace(Place::chat(id));
        ASSERT_TRUE(spinUntil([&] {
            return window() && window()->isVisible() && window()->conversation().id() == id &&
                   !window()->conversation().opening();
        }));
    }
    void typeInWindow(const QString& words) {
        Composer* box = window()->composer();
        clickThroughServer(box->messageField());
        ASSERT_TRUE(spinUntil([&] { return box->messageField()->hasFocus(); }));
        ASSERT_TRUE(runXTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                         QStringLiteral("5"), words}));
        ASSERT_TRUE(spinUntil([&] { return box->field().text == words; })) << box->field().text.toStdString();
    }
    std::string stored(const QString& chat) {
        return query("SELECT count(*) FROM chat_messages WHERE chat = '" + chat.toStdString() + "'");
    }
    // Shows the running question with Stop, its box refusing another.
    static bool showsRunning(const Conversation& chat, const QString& question) {
        return chat.busy() && chat.hasTask() && !chat.messages().isEmpty() &&
               chat.messages().last().text == question;
    }

    PanelController* panel = nullptr;
};

// The words typed in the window's box for a chat stay when the panel opens that chat there with words of
// its own: the window's first, then the panel's.
TEST_F(QuickAskSharedChatDisplay, OpenInWindowJoinsThePanelsWordsToTheWindowsOwn) {
    const QString chat = answeredChat(QStringLiteral("What is on for Friday?"));
    ASSERT_FALSE(chat.isEmpty());
    openInMain(chat);
    typeInWindow(QStringLiteral("Ask Ada about"));

    showPanel();
    ASSERT_EQ(await(panelChat().open(chat)), std::optional(Conversation::Opened::loaded));
    typeInPanel(QStringLiteral("the deck"));
    clickThroughServer(panel->view()->openButton());
    ASSERT_TRUE(spinUntil([&] { return window() && window()->conversation().id() == chat; }));
    EXPECT_TRUE(spinUntil([&] { return window()->composer()->field().text == "Ask Ada about the deck"; }))
        << "the window's box holds \"" << window()->composer()->field().text.toStdString() << "\"";
}

// One question runs in a chat at a time, shown in both windows on it. The window opening the panel's chat
// while its answer is held shows it with Stop, whose press ends it in the panel too. A question asked in the
// window shows in the panel on that chat, which asks nothing more meanwhile, and its end lands in both.
TEST_F(QuickAskSharedChatDisplay, AChatsRunningQuestionIsOneAndShownInBothWindows) {
    const QString chat = answeredChat(QStringLiteral("Who sends the deck?"));
    ASSERT_FALSE(chat.isEmpty());
    const QString fromPanel = QStringLiteral("And the slides?");
    service->faults().add(service::Fault{"POST", "/api/ask", service::Fault::Kind::late, 500, {}, -1, 1});
    panelChat().send(fromPanel);
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000));
    openInMain(chat);
    EXPECT_TRUE(spinUntil([&] { return showsRunning(window()->conversation(), fromPanel); }))
        << "the window does not show the running question";
    EXPECT_TRUE(showsRunning(panelChat(), fromPanel)) << "the panel let go of its question";
    ChatThread* thread = window()->thread();
    ASSERT_TRUE(spinUntil([&] { return thread->composer()->sendButton()->accessibleName() == "Stop"; }));
    const int abandoned = service->faults().abandoned();
    clickThroughServer(thread->composer()->sendButton());
    ASSERT_TRUE(spinUntil([&] { return service->faults().abandoned() > abandoned; }, 10000));
    EXPECT_TRUE(spinUntil([&] { return !window()->conversation().busy() && !panelChat().busy(); }, 10000))
        << "Stop left " << (panelChat().busy() ? "the panel" : "the window") << " busy";
    EXPECT_FALSE(panelChat().hasTask());
    EXPECT_TRUE(panel->view()->newChatButton()->isEnabled());
    EXPECT_EQ(stored(chat), "2");

    // Asked in the window: the panel on the chat shows it and asks nothing else until it ends.
    const QString fromWindow = QStringLiteral("Who reads it?");
    service->faults().add(service::Fault{"POST", "/api/ask", service::Fault::Kind::late, 500, {}, -1, 1});
    typeInWindow(fromWindow);
    ASSERT_TRUE(sendInput({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000));
    EXPECT_TRUE(spinUntil([&] { return showsRunning(panelChat(), fromWindow); }))
        << "the panel on the chat does not show the question asked in the window";
    panelChat().send(QStringLiteral("Meanwhile?"));
    EXPECT_TRUE(showsRunning(panelChat(), fromWindow)) << "a second question ran in the chat";
    service->faults().release();
    ASSERT_TRUE(spinUntil(
        [&] {
            return !window()->conversation().busy() && !panelChat().busy() &&
                   window()->conversation().messages().size() == 5 && panelChat().messages().size() == 5;
        },
        20000))
        << "the answer did not land in both windows";
    EXPECT_TRUE(window()->conversation().messages().last().text.contains(fromWindow));
    EXPECT_EQ(panelChat().messages().last().text, window()->conversation().messages().last().text);
    EXPECT_EQ(stored(chat), "4");
    EXPECT_EQ(query("SELECT count(*) FROM chat_messages WHERE message LIKE '%Meanwhile%'"), "0");
}

// A new chat's first question has its chat from the send on: "Open in window" takes it there before any
// word of its answer, and the window shows it running and takes its end.
TEST_F(QuickAskSharedChatDisplay, OpenInWindowTakesANewChatBeforeItsFirstWord) {
    showPanel();
    ASSERT_TRUE(panelChat().messages().isEmpty());
    const QString question = QStringLiteral("Where is the plan?");
    service->faults().add(service::Fault{"POST", "/api/ask", service::Fault::Kind::late, 500, {}, -1, 1});
    typeInPanel(question);
    ASSERT_TRUE(sendInput({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000));
    const std::optional<QString> chat = panelChat().id();
    ASSERT_TRUE(chat) << "the new chat has no id at its send";
    ASSERT_TRUE(spinUntil([&] { return panel->view()->openButton()->isEnabled(); }))
        << "Open in window waits for the first word";
    clickThroughServer(panel->view()->openButton());
    ASSERT_TRUE(spinUntil([&] { return window() && window()->conversation().id() == chat; }));
    EXPECT_TRUE(spinUntil([&] { return showsRunning(window()->conversation(), question); }))
        << "the window does not show the running question";
    service->faults().release();
    ASSERT_TRUE(spinUntil(
        [&] { return !window()->conversation().busy() && window()->conversation().messages().size() == 2; },
        20000));
    EXPECT_EQ(stored(*chat), "2");
    EXPECT_EQ(app->model().place(), Place::chat(*chat));
}

// Words typed in the panel and not sent outlast the app's end, by SIGTERM or the tray's Quit: a new chat's
// question is in the panel's box at its first opening after, and only then (a new opening has a new box); a
// reply to a chat is in that chat's box in the window, the panel's new chat empty.
TEST_F(QuickAskSharedChatDisplay, ThePanelsWordsOutlastTheAppsEnd) {
    const auto relaunch = [&](const std::function<void()>& how) {
        QTimer tooLong;
        tooLong.setSingleShot(true);
        QObject::connect(&tooLong, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        tooLong.start(15000);
        QTimer::singleShot(0, app.get(), how);
        ASSERT_EQ(QApplication::exec(), 0) << "the app did not quit";
        app.reset();
        engines.reset();
        Start start;
        start.activate = false;
        startApp(start);
        quick().start(app->model(), [this] { app->openMain(); });
        ASSERT_TRUE(spinUntil([&] { return app->model().me().has_value(); }));
        panel = dynamic_cast<PanelController*>(&quick().panel());
        ASSERT_TRUE(panel);
    };
    const auto panelBox = [&] {
        Composer* box = panel->isVisible() ? panel->view()->composer() : nullptr;
        return box ? box->field().text : QStringLiteral("<no box>");
    };

    showPanel();
    typeInPanel(QStringLiteral("What did Ada"));
    relaunch([] { ::raise(SIGTERM); });
    showPanel();
    EXPECT_TRUE(spinUntil([&] { return panelBox() == "What did Ada"; })) << panelBox().toStdString();
    panel->hide();
    ASSERT_TRUE(spinUntil([&] { return !panel->isVisible(); }));
    showPanel();
    EXPECT_EQ(panelBox().toStdString(), "") << "a new opening kept the words read back";

    const QString chat = answeredChat(QStringLiteral("Who sends the deck?"));
    ASSERT_FALSE(chat.isEmpty());
    panel->hide();
    ASSERT_TRUE(spinUntil([&] { return !panel->isVisible(); }));
    showPanel();
    ASSERT_EQ(await(panelChat().open(chat)), std::optional(Conversation::Opened::loaded));
    // The box made for the reply does not take the keys by itself here: the words go to it directly.
    ASSERT_TRUE(settled([&] { return reinterpret_cast<quintptr>(panel->view()->composer()); }));
    QTest::keyClicks(panel->view()->composer()->messageField(), QStringLiteral("And the slides"));
    ASSERT_EQ(panelBox().toStdString(), "And the slides");
    relaunch([&] {
        for (QAction* action : app->tray().menu()->actions())
            if (action->text() == QStringLiteral("Quit Nolvar"))
                action->trigger();
    });
    openInMain(chat);
    EXPECT_TRUE(spinUntil([&] { return window()->composer()->field().text == "And the slides"; }))
        << window()->composer()->field().text.toStdString();
    showPanel();
    EXPECT_EQ(panelBox().toStdString(), "") << "a reply's words came back in a new chat";
}

// A user who presses New chat, clicks the box and types at once, quicker than the busy app takes it: every
// key is in the box, and Return asks exactly those words in a chat of their own.
TEST_F(QuickAskSharedChatDisplay, WordsTypedAtOnceAfterNewChatAreAllAsked) {
    const QString first = answeredChat(QStringLiteral("What is on for Friday?"));
    ASSERT_FALSE(first.isEmpty());
    PanelView* view = panel->view();
    ASSERT_TRUE(settled([&] { return reinterpret_cast<quintptr>(view->composer()); }));
    const std::optional<QPoint> newChat = pointOver(view->newChatButton());
    const std::optional<QPoint> field = pointOver(view->composer()->messageField());
    ASSERT_TRUE(newChat && field);
    const QString words = QStringLiteral("Who is free on Monday?");
    // All sent before the app handles any of it, as input waits while the app is busy.
    ASSERT_TRUE(
        sendInput({"mousemove", QString::number(newChat->x()), QString::number(newChat->y()), "click", "1",
                   "mousemove", QString::number(field->x()), QString::number(field->y()), "click", "1"}));
    QProcess typing;
    typing.start(QStringLiteral("xdotool"), {"type", "--delay", "5", words});
    ASSERT_TRUE(typing.waitForFinished(10000) && typing.exitCode() == 0);
    const auto box = [&] {
        Composer* shown = panel->isVisible() ? view->composer() : nullptr;
        return shown ? shown->field().text : QStringLiteral("<no box>");
    };
    ASSERT_TRUE(spinUntil([&] { return panelChat().messages().isEmpty(); }));
    EXPECT_TRUE(spinUntil([&] { return box() == words; })) << box().toStdString();
    QTest::qWait(300);
    EXPECT_EQ(box().toStdString(), words.toStdString()) << "the box was made again and lost the keys";
    ASSERT_TRUE(sendInput({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(spinUntil([&] { return panelChat().id() && *panelChat().id() != first; }, 10000));
    const QString second = *panelChat().id();
    ASSERT_TRUE(spinUntil([&] { return stored(second) != "0"; }, 10000));
    EXPECT_EQ(query("SELECT count(*) FROM chat_messages WHERE chat = '" + second.toStdString() +
                    "' AND message LIKE '%\"" + words.toStdString() + "\"%'"),
              "1")
        << "stored: "
        << query("SELECT message FROM chat_messages WHERE chat = '" + second.toStdString() + "'");
}

// A new chat's first question refused before the service made the chat: "Open in window" has no chat to
// show, and the window's New chat box holds the words typed in the panel meanwhile.
TEST_F(QuickAskSharedChatDisplay, OpenInWindowOfAChatNeverMadeKeepsTheWords) {
    showPanel();
    service->faults().add(service::Fault{"POST", "/api/ask", service::Fault::Kind::refuse, 503, "Resting."});
    typeInPanel(QStringLiteral("Where is the map?"));
    ASSERT_TRUE(sendInput({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(spinUntil([&] { return !panelChat().busy() && service->faults().taken() == 1; }, 10000));
    typeInPanel(QStringLiteral("and the keys"));
    ASSERT_TRUE(spinUntil([&] { return panel->view()->openButton()->isEnabled(); }));
    clickThroughServer(panel->view()->openButton());
    // Once the service has said it has no such chat, the window is a New chat.
    ASSERT_TRUE(spinUntil(
        [&] {
            return window() && window()->isVisible() && window()->showsHome() &&
                   !window()->conversation().id() && !window()->conversation().opening();
        },
        10000))
        << "the window shows a chat the service never made";
    QTest::qWait(300);
    EXPECT_TRUE(window()->composer()->field().text.contains("and the keys"))
        << "the window's box holds \"" << window()->composer()->field().text.toStdString() << "\"";
}

// A question asked in the panel, the panel put away before its answer fails: nobody sees the panel's chat,
// so a toast names it, and its Open chat shows the question with its error in the window.
TEST_F(QuickAskSharedChatDisplay, AFailureOnceThePanelIsPutAwayIsSaidWithTheWayToIt) {
    const QString chat = answeredChat(QStringLiteral("What is on for Friday?"));
    ASSERT_FALSE(chat.isEmpty());
    const QString title = panelChat().title();
    const QString question = QStringLiteral("And on Saturday?");
    // The answer's first piece comes, then the connection drops when released.
    service::Fault cut{"POST", "/api/ask", service::Fault::Kind::dropAfter, 500, {}, -1, 1};
    cut.pieces = 1;
    service->faults().add(cut);
    typeInPanel(question);
    ASSERT_TRUE(sendInput({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1 && panelChat().busy(); }, 10000));
    ASSERT_TRUE(sendInput({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(spinUntil([&] { return !panel->isVisible(); }));
    service->faults().release();
    Toasts::Toast told;
    ASSERT_TRUE(spinUntil(
        [&] {
            for (const auto& toast : app->model().toasts().items())
                if (toast.text.contains(QStringLiteral("didn't get an answer")))
                    told = toast;
            return !told.text.isEmpty();
        },
        10000))
        << "the failure went unsaid";
    EXPECT_TRUE(told.danger);
    EXPECT_TRUE(told.text.contains(QStringLiteral("\u201C") + (title.isEmpty() ? question : title)))
        << told.text.toStdString();
    EXPECT_EQ(told.action.value_or(QString()), "Open chat");
    app->openMain();
    ToastHost* host = nullptr;
    ToastRow* row = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        host = app->window().findChild<ToastHost*>();
        row = host ? host->row(told.id) : nullptr;
        return row && row->actionButton() && row->actionButton()->isVisible() && row->presence() >= 1.0;
    })) << "the toast is not shown in the window";
    clickThroughServer(row->actionButton());
    ASSERT_TRUE(spinUntil(
        [&] {
            ChatScreen* shown = window();
            if (!shown || !shown->isVisible() || shown->conversation().id() != chat)
                return false;
            const QList<Message>& thread = shown->conversation().messages();
            return thread.size() >= 2 && thread.last().error && thread.at(thread.size() - 2).text == question;
        },
        10000))
        << "the failed question is not shown in its chat";
}
