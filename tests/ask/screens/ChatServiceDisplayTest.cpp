// The chat in the app's real main window on a real X server, against nolvar-service: questions of one to
// twelve lines drawn whole at several window widths; what is typed, the open note, the focus and Share
// staying while the window goes from wide to its minimum and back; the chat picked while another loads; a
// question left for another chat or place before its answer came, followed to its end; Return on each of an
// action card's buttons; the words typed for a chat staying with that chat; a new chat's words staying in
// their space; and both kept across a Quit for their account alone. Screenshots land in
// <build>/screenshots/chat.

#include "ask/composer/CircleButton.h"
#include "ask/composer/Composer.h"
#include "ask/composer/EntryComposer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/ChatDrafts.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatHome.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "ask/screens/WholeQuestion.h"
#include "ask/views/ActionCard.h"
#include "ask/views/AnswerView.h"
#include "ask/views/CardFieldInput.h"
#include "ask/views/QuestionView.h"
#include "design/BrandText.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/HeldInput.h"
#include "design/IconButton.h"
#include "design/MButton.h"
#include "service/Faults.h"
#include "session/Place.h"
#include "shell/Rail.h"
#include "shell/RecentList.h"
#include "shell/WorkspaceSwitch.h"
#include "support/MainWindowFixture.h"
#include "support/Xdotool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

using namespace nolvar;
using namespace nolvar::test;

class ChatServiceDisplay : public ServiceWindowFixture {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        ASSERT_TRUE(storeQuestionsChat(service->database()));
        Start start;
        start.size = QSize(1400, 820);
        startApp(start);
        ASSERT_TRUE(spinUntil([&] { return screen() && screen()->isVisible(); }));
    }

    ChatScreen* screen() const { return shownScreen<ChatScreen>(); }

    // The window at this width, once the chat has been laid out at it.
    void widen(int width) {
        window->resize(width, window->height());
        ASSERT_TRUE(spinUntil([&] { return window->width() == std::max(width, window->minimumWidth()); }));
        ASSERT_TRUE(settled([&] { return std::pair(screen()->width(), screen()->height()); }));
    }

    void openStored(const QString& id) {
        model().setPlace(Place::chat(id));
        ASSERT_TRUE(spinUntil([&] {
            return screen() && screen()->conversation().id() == id && !screen()->conversation().opening() &&
                   screen()->thread()->isVisible();
        }));
    }

    bool hasGoneToast() const { return hasToast(QStringLiteral("That chat is gone.")); }

    Composer* box() const { return screen() ? screen()->composer() : nullptr; }
    QString boxText() const { return box() ? box()->field().text : QStringLiteral("<no box>"); }

    // A recent chat opened by a click on its row in the sidebar, once it shows and the list holds still (a
    // chat that just changed is listed anew).
    void openFromRecents(const QString& id) {
        RecentList* recents = rail()->recentList();
        ASSERT_TRUE(spinUntil([&] { return recents->rowRect(id).has_value(); })) << id.toStdString();
        ASSERT_TRUE(settled([&] {
            QStringList ids;
            for (const ChatSummary& chat : recents->chats())
                ids << chat.id;
            return ids;
        }));
        clickThroughServer(recents, [&] { return recents->rowRect(id).value_or(QRectF()).toRect(); });
        ASSERT_TRUE(spinUntil([&] {
            return screen() && screen()->conversation().id() == id && !screen()->conversation().opening() &&
                   screen()->thread()->isVisible();
        })) << id.toStdString();
    }
    // A click on a recent chat's row, its load not waited for; the place names it.
    void pickFromRecents(const QString& id) {
        RecentList* recents = rail()->recentList();
        ASSERT_TRUE(spinUntil([&] { return recents->rowRect(id).has_value(); })) << id.toStdString();
        clickThroughServer(recents, [&] { return recents->rowRect(id).value_or(QRectF()).toRect(); });
        ASSERT_TRUE(spinUntil([&] { return model().place() == Place::chat(id); })) << id.toStdString();
    }
    // Words typed through the X server into the box with the keys, once they are in it.
    void type(const QString& words) {
        const QString before = boxText();
        ASSERT_TRUE(runXTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                         QStringLiteral("5"), words}));
        ASSERT_TRUE(spinUntil([&] { return boxText().size() >= before.size() + words.size(); }))
            << boxText().toStdString();
    }
    void press(const QString& key) { ASSERT_TRUE(sendInput({QStringLiteral("key"), key})); }
    void keysIntoBox() {
        clickThroughServer(box()->messageField());
        ASSERT_TRUE(spinUntil([&] { return box()->messageField()->hasFocus(); }));
    }

    // The questions the service stored in a chat, joined.
    std::string storedQuestions(const std::string& chat) {
        std::string all;
        const auto rows = service->database().query(
            "SELECT message FROM chat_messages WHERE chat = ? ORDER BY position", {chat});
        for (const service::Database::Row& row : rows.value_or(std::vector<service::Database::Row>{}))
            all += service::Database::text(row[0]) + "\n";
        return all;
    }
    bool answered() const { return !screen()->conversation().busy(); }
};

TEST_F(ChatServiceDisplay, QuestionsOfOneToTwelveLinesAreDrawnWhole) {
    openStored(QStringLiteral("questions-chat"));
    ChatThread* thread = screen()->thread();
    ASSERT_TRUE(spinUntil([&] { return thread->rows().size() == 2 * storedQuestionCount(); }));
    for (const int width : {820, 1100, 1600}) {
        widen(width);
        QScrollBar* bar = thread->scroller()->verticalScrollBar();
        ASSERT_TRUE(settled([&] {
            QList<int> heights{bar->maximum()};
            for (QWidget* row : thread->rows())
                heights << row->height();
            return heights;
        }));
        for (int lines = 1; lines <= 12; ++lines)
            expectWholeQuestion(thread->question(2 * (lines - 1)),
                                "window " + std::to_string(width) + ", " + std::to_string(lines) + " lines");
        for (qsizetype k = 12; k < storedQuestionCount(); ++k)
            expectWholeQuestion(thread->question(2 * k),
                                "window " + std::to_string(width) + ", long words " + std::to_string(k));
        if (width == 1600)
            continue;
        // The longest questions, at the end of the thread, and the short ones above them.
        bar->setValue(bar->maximum());
        shootBoth("chat", QStringLiteral("questions-%1-end").arg(width), 300);
        QuestionView* shortOnes = thread->question(2);
        scrollIntoView(shortOnes, shortOnes->rect());
        shootBoth("chat", QStringLiteral("questions-%1-short").arg(width), 300);
    }
}

// Typing in the home's ask box, then in its note form, and in the thread's reply box, while the window goes
// from wide to its minimum width and back: the text, the open note, the focus and Share stay.
TEST_F(ChatServiceDisplay, WhatIsTypedStaysAsTheWindowNarrowsAndWidens) {
    ChatScreen* chat = screen();
    ChatHome* home = chat->home();
    ASSERT_TRUE(spinUntil([&] { return home->composer()->isVisible(); }));
    Composer* composer = home->composer();
    click(composer->messageField());
    QTest::keyClicks(composer->messageField(), "What did Ana say about the");
    ASSERT_EQ(composer->field().text, "What did Ana say about the");
    const auto resizeBothWays = [&](const std::function<void(const char*)>& check) {
        for (const int width : {820, 1400}) {
            widen(width);
            check(width == 820 ? "at the minimum width" : "wide again");
        }
    };
    resizeBothWays([&](const char* where) {
        EXPECT_EQ(chat->home(), home) << where;
        EXPECT_FALSE(chat->home()->isCompact()) << where;
        EXPECT_EQ(chat->home()->composer()->field().text, "What did Ana say about the") << where;
        EXPECT_TRUE(chat->home()->composer()->messageField()->hasFocus()) << where;
    });
    // A home made anew took the old one's widgets with it.
    ASSERT_FALSE(HasFailure());
    QTest::keyClicks(composer->messageField(), " budget?");
    EXPECT_EQ(composer->field().text, "What did Ana say about the budget?");

    composer->runAddItem(QStringLiteral("Add a note"));
    EntryComposer* note = composer->entryComposer();
    ASSERT_TRUE(note);
    click(note->textField());
    QTest::keyClicks(note->textField(), "Bring the budget sheet");
    resizeBothWays([&](const char* where) {
        ASSERT_TRUE(chat->home()->composer()->entryComposer()) << where;
        EXPECT_EQ(chat->home()->composer()->entryComposer(), note) << where;
        EXPECT_TRUE(note->isVisible()) << where;
        EXPECT_EQ(note->textField()->toPlainText(), "Bring the budget sheet") << where;
        EXPECT_TRUE(note->textField()->hasFocus()) << where;
    });
    widen(820);
    shootBoth("chat", "home-note-820", 300);

    // The note's draft holds the place as typed text does: it is given up, as "Leave" would, to go on.
    HeldInput::shared().giveUpIn(window);
    openStored(QStringLiteral("welcome-chat"));
    ChatThread* thread = chat->thread();
    Composer* reply = thread->composer();
    click(reply->messageField());
    QTest::keyClicks(reply->messageField(), "And my notes");
    resizeBothWays([&](const char* where) {
        EXPECT_EQ(reply->field().text, "And my notes") << where;
        EXPECT_TRUE(reply->messageField()->hasFocus()) << where;
        EXPECT_TRUE(thread->showsShareBar()) << where;
        EXPECT_TRUE(thread->shareButton()->isVisible()) << where;
    });
    widen(820);
    shootBoth("chat", "thread-820", 300);
}

// Ask again and an edited question while another chat's load is held by the service: the question is
// answered in the chat on screen, which the place names, and nothing says that chat is gone.
// From the press on a chat's row, the screen and Return belong to that chat: while its load is slow, the
// thread shown is none of the last chat's, the box holds the picked chat's words, and Return sends them to
// the picked chat once it has loaded. A later pick stands over an earlier one still loading. The presses
// come through the window system; the service's rows say where the words went.
TEST_F(ChatServiceDisplay, ThePickedChatIsTheOneShownAndAskedIn) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool types and clicks";
    const QString a = QStringLiteral("welcome-chat");
    const QString b = QStringLiteral("plans-chat");
    Conversation* chat = nullptr;
    const auto slowLoad = [&](const QString& id) {
        service->faults().add(service::Fault{
            "GET", "/api/chats/" + id.toStdString(), service::Fault::Kind::late, 500, {}, -1, 1});
    };
    const auto loadHeld = [&] { return spinUntil([&] { return service->faults().held() == 1; }, 10000); };

    // Words left in B's box; A shown; B picked again while its load is held.
    openFromRecents(b);
    const qsizetype inB = screen()->conversation().messages().size();
    keysIntoBox();
    type(QStringLiteral("Who books the venue?"));
    openFromRecents(a);
    const std::string storedInA = storedQuestions(a.toStdString());
    slowLoad(b);
    pickFromRecents(b);
    ASSERT_TRUE(loadHeld());
    chat = &screen()->conversation();
    EXPECT_EQ(boxText().toStdString(), "Who books the venue?");
    EXPECT_TRUE(chat->opening());
    EXPECT_TRUE(chat->messages().isEmpty()) << "chat A's thread stays under chat B's words";
    keysIntoBox();
    press(QStringLiteral("Return"));
    service->faults().release();
    ASSERT_TRUE(spinUntil([&] { return chat->messages().size() == inB + 2 && answered(); }, 20000))
        << chat->messages().size();
    EXPECT_EQ(chat->id(), std::optional<QString>(b));
    EXPECT_EQ(model().place(), Place::chat(b));
    EXPECT_EQ(boxText().toStdString(), "");
    EXPECT_NE(storedQuestions(b.toStdString()).find("Who books the venue?"), std::string::npos);
    EXPECT_EQ(storedQuestions(a.toStdString()), storedInA) << "chat B's words were stored in chat A";

    // A shown, B picked (its load held), A picked again: A stands when B's load lands.
    openFromRecents(a);
    slowLoad(b);
    const int taken = service->faults().taken();
    pickFromRecents(b);
    ASSERT_TRUE(loadHeld());
    pickFromRecents(a);
    ASSERT_TRUE(spinUntil([&] {
        return screen()->conversation().id() == a && !screen()->conversation().opening() &&
               !screen()->conversation().messages().isEmpty();
    })) << "chat A picked again does not show";
    service->faults().release();
    ASSERT_TRUE(
        spinUntil([&] { return service->faults().taken() > taken && service->faults().held() == 0; }));
    EXPECT_FALSE(spinUntil([&] { return screen()->conversation().id() != a; }, 1500))
        << "chat B's late load took the place of the chat picked after it";
    EXPECT_EQ(model().place(), Place::chat(a));
    EXPECT_FALSE(hasGoneToast());
    shootBoth("chat", "picked-while-loading", 300);
}

// A question asked, then another chat or another place, then back before its answer came. The service
// holds the request, as one that keeps a question only once it is answered would: back in its chat the
// question shows with Stop, and its answer lands in the thread shown; Stop there ends it. One that fails
// while the user is away is said in a toast naming the chat, whose Open leads back to the question with its
// error and Try again, which asks it once more. The presses come through the window system.
TEST_F(ChatServiceDisplay, AQuestionLeftBeforeItsAnswerIsFollowedToItsEnd) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool makes the presses";
    const auto press = [&](QWidget* widget, const std::function<QRect()>& part = {}) {
        ASSERT_TRUE(widget);
        const std::optional<QPoint> at = pointOver(widget, part);
        ASSERT_TRUE(at) << widget->metaObject()->className() << " is not in view";
        ASSERT_TRUE(
            sendInput({"mousemove", QString::number(at->x()), QString::number(at->y()), "click", "1"}));
    };
    const auto openRecent = [&](const QString& id) {
        RecentList* list = rail()->recentList();
        ASSERT_TRUE(spinUntil([&] { return list->rowRect(id).has_value(); })) << id.toStdString();
        press(list, [&] { return list->rowRect(id).value_or(QRectF()).toRect(); });
        ASSERT_TRUE(spinUntil([&] {
            return screen() && screen()->conversation().id() == id && !screen()->conversation().opening();
        })) << id.toStdString();
    };
    const auto ask = [&](const QString& question) {
        Composer* composer = screen()->composer();
        press(composer->messageField());
        ASSERT_TRUE(spinUntil([&] { return composer->messageField()->hasFocus(); }));
        for (const char letter : question.toStdString())
            QTest::keyClick(window->windowHandle(), letter);
        ASSERT_EQ(composer->field().text, question);
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000));
    };
    const auto stored = [&](const std::string& chat) {
        return query("SELECT count(*) FROM chat_messages WHERE chat = '" + chat + "'");
    };
    const auto storedText = [&](const std::string& chat, int position) {
        return query("SELECT json_extract(message, '$.text') FROM chat_messages WHERE chat = '" + chat +
                     "' AND position = " + std::to_string(position));
    };
    // The thread shown: its question at `index` is `question`, its send button says `send`.
    const auto shows = [&](qint64 index, const QString& question, const QString& send) {
        ChatThread* thread = screen() ? screen()->thread() : nullptr;
        QuestionView* asked = thread && thread->isVisible() ? thread->question(index) : nullptr;
        return asked && asked->isVisible() && asked->message().text == question &&
               thread->composer()->sendButton()->accessibleName() == send;
    };
    const auto failure = [] {
        return service::Fault{
            "POST", "/api/ask", service::Fault::Kind::refuse, 500, "The assistant is resting.", -1, 1};
    };
    const auto held = [] {
        return service::Fault{"POST", "/api/ask", service::Fault::Kind::late, 500, {}, -1, 1};
    };

    struct Case {
        const char* what;
        service::Fault fault;
        // The chat asked in ("" for a new one) and how the user leaves it.
        std::string chat;
        std::function<void()> leave;
        QString question;
    };
    const auto toPlans = [&] { openRecent(QStringLiteral("plans-chat")); };
    const auto toBrain = [&] {
        press(sidebarRow(QStringLiteral("Brain")));
        ASSERT_TRUE(spinUntil([&] { return model().place().kind == Place::Kind::brain && !screen(); }));
    };
    const std::vector<Case> cases = {
        {"another chat, answered", held(), "welcome-chat", toPlans,
         QStringLiteral("Where did we leave the launch?")},
        {"another place, failed", failure(), "welcome-chat", toBrain,
         QStringLiteral("When does the beta ship?")},
        {"a new chat, another chat, failed", failure(), "", toPlans,
         QStringLiteral("What is on for Friday?")},
        {"another place, stopped", held(), "welcome-chat", toBrain, QStringLiteral("Who sends the deck?")},
    };
    // Each case on its own: one that fails leaves no fault behind for the next.
    const auto run = [&](const Case& c) {
        service->faults().clear();
        service->faults().release();
        clearToasts();
        if (c.chat.empty()) {
            model().setPlace(Place::chat(), {PlaceRequest::newChat()});
            ASSERT_TRUE(spinUntil([&] { return screen() && screen()->showsHome(); }));
        } else {
            openRecent(QString::fromStdString(c.chat));
        }
        const qsizetype before = screen()->conversation().messages().size();
        const std::string storedBefore = c.chat.empty() ? "0" : stored(c.chat);
        service->faults().add(c.fault);
        ask(c.question);
        ASSERT_TRUE(spinUntil([&] { return shows(before, c.question, QStringLiteral("Stop")); }));
        c.leave();
        const bool fails = c.fault.kind == service::Fault::Kind::refuse;
        if (!fails) {
            // Back in its chat before the answer came: the question with Stop, and the answer lands there.
            openRecent(QString::fromStdString(c.chat));
            ASSERT_TRUE(spinUntil([&] { return shows(before, c.question, QStringLiteral("Stop")); }))
                << "the question or Stop is not shown back in its chat";
            EXPECT_TRUE(screen()->thread()->thinkingRow()->isVisible() || screen()->thread()->showsLive());
            if (&c == &cases.front())
                shootBoth("chat", "left-question-back", 300);
            if (std::string(c.what).find("stopped") != std::string::npos) {
                const int abandoned = service->faults().abandoned();
                press(screen()->thread()->composer()->sendButton());
                ASSERT_TRUE(spinUntil([&] { return service->faults().abandoned() > abandoned; }, 10000));
                ASSERT_TRUE(spinUntil([&] { return shows(before, c.question, QStringLiteral("Send")); }));
                EXPECT_EQ(stored(c.chat), storedBefore) << "the stopped question was answered";
                return;
            }
            service->faults().release();
            EXPECT_TRUE(spinUntil([&] {
                return screen()->thread()->showsLive() && !screen()->thread()->liveText().isEmpty();
            })) << "the answer does not grow in the thread shown";
            ASSERT_TRUE(spinUntil(
                [&] {
                    AnswerView* answer = screen()->thread()->lastAnswer();
                    return answer && answer->isVisible() && answer->message().index == before + 1 &&
                           answer->message().text.contains(c.question) &&
                           shows(before, c.question, QStringLiteral("Send"));
                },
                20000))
                << "the answer did not land in the thread shown";
            EXPECT_EQ(model().place(), Place::chat(QString::fromStdString(c.chat)));
            EXPECT_EQ(storedText(c.chat, int(before)), c.question.toStdString());
            return;
        }
        // Away when it fails: a toast names the chat and leads back to it.
        const QString name = c.chat.empty() ? c.question : QStringLiteral("What Nolvar can do");
        const QString told =
            QStringLiteral("The question in \u201C%1\u201D didn't get an answer. The assistant is resting.")
                .arg(name);
        service->faults().release();
        ASSERT_TRUE(spinUntil([&] { return hasToast(told); }, 10000)) << toastTexts().toStdString();
        ToastHost* host = window->findChild<ToastHost*>();
        ToastRow* row = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            for (const auto& toast : model().toasts().items())
                if (toast.text == told)
                    row = host->row(toast.id);
            return row && row->actionButton() && row->actionButton()->isVisible() && row->presence() >= 1.0;
        }));
        EXPECT_EQ(row->actionButton()->text(), "Open chat");
        shootBoth("chat", "left-question-failed-toast", 300);
        press(row->actionButton());
        // The question stays in its chat with its error and Try again.
        AnswerView* error = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            error = screen() ? screen()->thread()->lastAnswer() : nullptr;
            return error && error->isVisible() && error->message().error && error->tryAgainButton() &&
                   error->tryAgainButton()->isVisible() && shows(before, c.question, QStringLiteral("Send"));
        })) << "the failed question is not back in its chat";
        EXPECT_EQ(error->message().text, "The assistant is resting.");
        EXPECT_EQ(c.chat.empty() ? "0" : stored(c.chat), storedBefore);
        shootBoth("chat", "left-question-failed-back", 300);
        // Words typed there stay in its box when Try again gets the chat its name.
        MessageField* field = screen()->thread()->composer()->messageField();
        press(field);
        ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }));
        ASSERT_TRUE(
            runXTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                 QStringLiteral("5"), QStringLiteral("And the rest")}));
        ASSERT_TRUE(spinUntil([&] { return boxText() == "And the rest"; })) << boxText().toStdString();
        press(error->tryAgainButton());
        ASSERT_TRUE(spinUntil(
            [&] {
                AnswerView* answer = screen()->thread()->lastAnswer();
                return answer && !answer->message().error && answer->message().text.contains(c.question) &&
                       shows(before, c.question, QStringLiteral("Send"));
            },
            20000))
            << "Try again did not answer it";
        const std::optional<QString> id = screen()->conversation().id();
        ASSERT_TRUE(id);
        EXPECT_EQ(model().place(), Place::chat(*id));
        EXPECT_EQ(boxText().toStdString(), "And the rest") << "the words typed went when the chat was named";
        // Out of the next case's way.
        screen()->composer()->control().clear();
        ASSERT_TRUE(spinUntil([&] { return boxText().isEmpty(); }));
        EXPECT_EQ(stored(id->toStdString()), std::to_string(before + 2));
        EXPECT_EQ(storedText(id->toStdString(), int(before)), c.question.toStdString());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(c);
    }
}

// An action card's buttons each take Return as a click: Cancel cancels the card on the service and adds no
// task, Review opens the fields and sends nothing, and the confirm button adds the task.
TEST_F(ChatServiceDisplay, ReturnOnACardsButtonDoesWhatThatButtonSays) {
    ChatScreen* chat = screen();
    const auto ask = [&](const QString& question) -> ActionCard* {
        Composer* composer = chat->composer();
        composer->control().setText(question);
        composer->send();
        ActionCard* card = nullptr;
        spinUntil(
            [&] {
                card = chat->thread() ? chat->thread()->dockedCard() : nullptr;
                return card && card->confirmButton() && card->confirmButton()->isVisible();
            },
            20000);
        return card;
    };
    const auto pressReturnOn = [&](QWidget* button) {
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([&] { return button->hasFocus(); }));
        QTest::keyClick(button, Qt::Key_Return);
    };
    const auto cardState = [&] {
        return query("SELECT json_extract(message, '$.card.state') FROM chat_messages WHERE chat = '" +
                     chat->conversation().id().value_or(QString()).toStdString() +
                     "' ORDER BY position DESC LIMIT 1");
    };
    const auto tasks = [&](const std::string& title) {
        return query("SELECT count(*) FROM tasks WHERE title = '" + title + "'");
    };

    ActionCard* card = ask(QStringLiteral("Add a task to email Ana"));
    ASSERT_TRUE(card);
    ASSERT_TRUE(chat->conversation().id());
    pressReturnOn(card->cancelButton());
    ASSERT_TRUE(spinUntil([&] { return cardState() == "off"; }, 10000)) << cardState();
    EXPECT_EQ(tasks("Add a task to email Ana"), "0");

    card = ask(QStringLiteral("Add a task to call Ben"));
    ASSERT_TRUE(card);
    MButton* review = nullptr;
    for (MButton* button : card->findChildren<MButton*>())
        if (button->text() == "Review")
            review = button;
    ASSERT_TRUE(review);
    pressReturnOn(review);
    CardFieldInput* field = card->findChild<CardFieldInput*>();
    ASSERT_TRUE(field);
    ASSERT_TRUE(spinUntil([&] { return field->isVisible(); }));
    QTest::qWait(500);
    EXPECT_EQ(card->state(), "open");
    EXPECT_EQ(cardState(), "open");
    EXPECT_EQ(tasks("Add a task to call Ben"), "0");
    shootBoth("chat", "card-review", 300);

    pressReturnOn(card->confirmButton());
    ASSERT_TRUE(spinUntil([&] { return cardState() == "done"; }, 10000)) << cardState();
    EXPECT_EQ(tasks("Add a task to call Ben"), "1");
}

// An answer of the service names its level and offers the higher ones: Think harder lists them with their
// cost, and the answer asked again at the highest level offers none.
TEST_F(ChatServiceDisplay, AnAnswerOffersToThinkHarderAtTheServicesLevels) {
    ChatScreen* chat = screen();
    Composer* composer = chat->composer();
    composer->control().setText(QStringLiteral("What did we plan for the launch?"));
    composer->send();
    AnswerView* answer = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            answer = chat->thread() ? chat->thread()->lastAnswer() : nullptr;
            return answer && !chat->conversation().busy();
        },
        20000));
    EXPECT_EQ(answer->message().level, "standard");
    ASSERT_TRUE(answer->button(QStringLiteral("Think harder")));
    EXPECT_TRUE(answer->button(QStringLiteral("Think harder"))->isEnabled());
    shootBoth("chat", "service-answer-levels", 300);

    QStringList levels;
    PickInNextMenu pickDeep(QStringLiteral("Deep\nAbout 8× usage"), [&](QMenu* menu) {
        for (QAction* action : menu->actions())
            levels.append(action->text());
    });
    click(answer->button(QStringLiteral("Think harder")));
    EXPECT_TRUE(spinUntil([&] { return pickDeep.picked(); }));
    EXPECT_EQ(levels, (QStringList{"Think it through\nAbout 3× usage", "Deep\nAbout 8× usage"}));
    ASSERT_TRUE(spinUntil(
        [&] {
            AnswerView* again = chat->thread()->lastAnswer();
            return again && !chat->conversation().busy() && again->message().level == "deep";
        },
        20000));
    EXPECT_FALSE(chat->thread()->lastAnswer()->button(QStringLiteral("Think harder")));
    EXPECT_EQ(chat->conversation().messages().size(), 2);
}

// "Always" saves the consent and then shares the answer: pressed again once the consent is saved, while the
// share runs, it sends nothing more (the press holds its button until its last change has answered).
TEST_F(ChatServiceDisplay, AlwaysPressedAgainWhileItsShareRunsSendsNothingMore) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool is missing";
    ChatScreen* chat = screen();
    Composer* composer = chat->composer();
    composer->control().setText(QStringLiteral("What did we plan for the launch?"));
    composer->send();
    QPointer<AnswerView> answer;
    ASSERT_TRUE(spinUntil(
        [&] {
            answer = chat->thread() ? chat->thread()->lastAnswer() : nullptr;
            return answer && !chat->conversation().busy();
        },
        20000));
    clickThroughServer(answer->button(QStringLiteral("Not right")));
    QPointer<MButton> always;
    ASSERT_TRUE(spinUntil([&] {
        AnswerView* shown = chat->thread() ? chat->thread()->lastAnswer() : nullptr;
        for (MButton* button : shown ? shown->findChildren<MButton*>() : QList<MButton*>())
            if (button->isVisible() && button->text() == QStringLiteral("Always"))
                always = button;
        return always && !service->faults().waiting() && !model().writes().busy();
    }));
    // The consent and the share answered slowly, the share after the consent has landed.
    service->faults().add(service::Fault{"PATCH", "/api/me", service::Fault::Kind::late, 500, {}, 700, 10});
    service->faults().add(
        service::Fault{"POST", "/api/ask/rate", service::Fault::Kind::late, 500, {}, 2000, 10});
    const int before = service->faults().taken();
    clickThroughServer(always.data());
    ASSERT_TRUE(spinUntil([&] { return model().me() && model().me()->account.improve; }));
    ASSERT_TRUE(spinUntil([&] { return service->faults().waiting() > 0; }));
    ASSERT_TRUE(always && always->isVisible()) << "the question went before its share";
    clickThroughServer(always.data());
    ASSERT_TRUE(spinUntil([&] { return !model().writes().busy(); }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(service->faults().taken() - before, 2) << "one consent and one share";
}

// Think harder's levels open in a loop of their own: the answer going meanwhile (another chat opened by a
// link replacing the thread) takes the menu with it, and the app goes on in the chat opened.
TEST_F(ChatServiceDisplay, AnAnswerGoingWhileItsLevelsAreOpenTakesTheirMenuWithIt) {
    ChatScreen* chat = screen();
    chat->composer()->control().setText(QStringLiteral("What did we plan for the launch?"));
    chat->composer()->send();
    QPointer<AnswerView> answer;
    ASSERT_TRUE(spinUntil(
        [&] {
            answer = chat->thread() ? chat->thread()->lastAnswer() : nullptr;
            return answer && !chat->conversation().busy();
        },
        20000));
    QPointer<IconButton> harder = answer->button(QStringLiteral("Think harder"));
    ASSERT_TRUE(harder);
    // While the levels are open: a link to another chat, then Escape once the answer is gone (or late).
    QPointer<QMenu> levels;
    bool linked = false;
    QElapsedTimer open;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!linked && shown && shown->objectName() == QLatin1String("thinkHarder")) {
            levels = shown;
            linked = true;
            open.start();
            model().openLink(QStringLiteral("tesquaar://chat?id=welcome-chat"));
        } else if (linked && levels && (!answer || open.elapsed() > 10000)) {
            QTest::keyClick(levels, Qt::Key_Escape);
        }
    });
    watch.start(20);
    click(harder);
    ASSERT_TRUE(spinUntil([&] { return linked && !levels; }, 15000));
    watch.stop();
    EXPECT_FALSE(answer) << "the answer stayed while its levels were open";
    EXPECT_TRUE(spinUntil([&] { return model().place() == Place::chat(QStringLiteral("welcome-chat")); }));
}

// Asking an earlier question again drops every question and answer after it: Ask again, Think harder and
// an edited question ask first, in a dialog naming how many go, with the keys on Cancel so that Return
// keeps the thread (and an edit its text); the confirming button goes on. On the last answer nothing is
// asked. The keys come through the window.
TEST_F(ChatServiceDisplay, AskingAnEarlierQuestionAgainAsksBeforeDroppingWhatFollows) {
    ChatScreen* chat = screen();
    Conversation& conversation = chat->conversation();
    const QStringList questions = {"What did we plan for the launch?", "Who sends the deck?",
                                   "When does the beta ship?"};
    for (const QString& question : questions) {
        const qsizetype before = conversation.messages().size();
        chat->composer()->control().setText(question);
        chat->composer()->send();
        ASSERT_TRUE(spinUntil(
            [&] { return !conversation.busy() && conversation.messages().size() == before + 2; }, 20000));
    }
    // An answer's button, once its row is shown.
    const auto answerButton = [&](qint64 index, const QString& name) {
        return [&, index, name]() -> QWidget* {
            for (AnswerView* view : chat->thread()->findChildren<AnswerView*>())
                if (view->isVisible() && view->message().index == index)
                    return view->button(name);
            return nullptr;
        };
    };
    DialogHost* host = DialogHost::of(chat);
    ASSERT_TRUE(host);
    const auto card = [&]() -> DialogCard* {
        return host->entries().isEmpty() ? nullptr
                                         : qobject_cast<DialogCard*>(host->entries().last().content);
    };
    const auto returnKey = [&] { QTest::keyClick(window->windowHandle(), Qt::Key_Return); };
    const auto footerButton = [&](const QString& text) -> QAbstractButton* {
        for (auto* button : card()->footer()->findChildren<QAbstractButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    };
    const auto thinkHarder = [&](qint64 index) {
        PickInNextMenu pickDeep(QStringLiteral("Deep\nAbout 8× usage"));
        clickFound(answerButton(index, QStringLiteral("Think harder")));
        EXPECT_TRUE(spinUntil([&] { return pickDeep.picked(); }));
    };
    QuestionView* edited = nullptr;

    struct Case {
        const char* what;
        std::function<void()> act;
        // The dialog's title and text; none when nothing is asked.
        QString title;
        QString text;
        // Confirmed with its button (named so), else Return on Cancel.
        QString confirm;
        // The thread afterwards: how many messages, and its last question.
        qsizetype messages;
        QString lastQuestion;
    };
    const Case cases[] = {
        {"ask again on the first answer, kept",
         [&] { clickFound(answerButton(1, QStringLiteral("Ask again"))); },
         "Ask again?",
         "This removes the 2 questions and answers after it.",
         {},
         6,
         questions[2]},
        {"the second question edited, kept",
         [&] {
             edited = chat->thread()->question(2);
             ASSERT_TRUE(edited);
             edited->startEditing();
             edited->editor()->selectAll();
             QTest::keyClicks(edited->editor(), "Who sends the slides?");
             click(edited->sendButton());
         },
         "Send the edited question?",
         "This removes the question and answer after it.",
         {},
         6,
         questions[2]},
        {"think harder on the second answer", [&] { thinkHarder(3); }, "Think harder?",
         "This removes the question and answer after it.", "Think harder", 4, questions[1]},
        {"ask again on the last answer",
         [&] { clickFound(answerButton(3, QStringLiteral("Ask again"))); },
         {},
         {},
         {},
         4,
         questions[1]},
        {"the first question edited, sent",
         [&] {
             edited = chat->thread()->question(0);
             ASSERT_TRUE(edited);
             edited->startEditing();
             edited->editor()->selectAll();
             QTest::keyClicks(edited->editor(), "What is the launch plan?");
             click(edited->sendButton());
         },
         "Send the edited question?", "This removes the question and answer after it.", "Send", 2,
         "What is the launch plan?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = conversation.messages().size();
        c.act();
        if (c.title.isEmpty()) {
            ASSERT_TRUE(spinUntil([&] { return conversation.busy(); })) << "not asked again at once";
            EXPECT_FALSE(card());
        } else {
            ASSERT_TRUE(spinUntil([&] { return card() && card()->isVisible(); }));
            EXPECT_EQ(card()->titleLabel()->text(), c.title);
            ASSERT_TRUE(card()->descriptionLabel());
            EXPECT_EQ(card()->descriptionLabel()->text(), c.text);
            auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            ASSERT_TRUE(focused) << "the keys are not on a button";
            EXPECT_EQ(focused->text(), "Cancel");
            EXPECT_EQ(conversation.messages().size(), before) << "dropped before the answer";
            if (&c == cases)
                shootBoth("chat", "ask-again-asks-first");
            if (c.confirm.isEmpty())
                returnKey();
            else
                click(footerButton(c.confirm));
            ASSERT_TRUE(spinUntil([&] { return !card(); }));
        }
        ASSERT_TRUE(spinUntil(
            [&] { return !conversation.busy() && conversation.messages().size() == c.messages; }, 20000));
        EXPECT_EQ(conversation.messages().at(c.messages - 2).text, c.lastQuestion);
        if (c.confirm.isEmpty() && edited) {
            // A kept edit is still open with what was typed.
            ASSERT_TRUE(edited->isEditing());
            EXPECT_EQ(edited->editor()->toPlainText(), "Who sends the slides?");
            edited->endEditing();
            edited = nullptr;
        }
    }
}

// ---- A chat's unsent words belong to that chat ---------------------------------------------------------

// Half a question typed in one chat's reply box, with a subject chip and the caret moved back into the
// words, then another chat opened from the sidebar: that chat's box is empty, and an undo and Return there
// send nothing; back in the first chat (also after the chat screen was made anew behind another place) its
// words, chip and caret are back with the keys, and Return sends them there. A new chat's words follow it to
// the id the service gives it. The home's box keeps its own words, a deleted chat's words go, and sign-out
// ends them all.
TEST_F(ChatServiceDisplay, WordsTypedForAChatStayWithThatChat) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool types and clicks";
    const QString a = QStringLiteral("welcome-chat");
    const QString b = QStringLiteral("plans-chat");
    openFromRecents(a);
    keysIntoBox();
    type(QStringLiteral("What did Ana say about "));
    // The "Ask about" dialog's pick.
    box()->control().insertAbout(QStringLiteral("welcome"), QStringLiteral("Welcome to Nolvar"), 0, true);
    type(QStringLiteral("in March"));
    for (int i = 0; i < 5; ++i)
        press(QStringLiteral("Left"));
    ASSERT_TRUE(spinUntil([&] { return box()->field().before.endsWith(QStringLiteral("in ")); }))
        << box()->field().before.toStdString();
    const QString wordsOfA = QStringLiteral("What did Ana say about Welcome to Nolvar in March");
    ASSERT_EQ(boxText().toStdString(), wordsOfA.toStdString());
    const AskDraft draftOfA = box()->messageField()->draft();
    ASSERT_TRUE(draftOfA.about);

    openFromRecents(b);
    EXPECT_EQ(boxText().toStdString(), "") << "chat A's words moved into chat B's box";
    keysIntoBox();
    // Nor does an undo bring them in.
    press(QStringLiteral("ctrl+z"));
    press(QStringLiteral("Return"));
    type(QStringLiteral("Plans words"));
    EXPECT_EQ(boxText().toStdString(), "Plans words");
    ASSERT_TRUE(spinUntil([&] { return answered(); }, 20000));
    EXPECT_TRUE(screen()->conversation().messages().isEmpty());
    EXPECT_EQ(storedQuestions(b.toStdString()), "") << "the service stored chat A's words in chat B";

    const auto expectWordsOfA = [&](const char* where) {
        ASSERT_TRUE(spinUntil([&] { return box()->messageField()->draft() == draftOfA; }))
            << where << ": " << boxText().toStdString();
        EXPECT_EQ(box()->field().about, draftOfA.about) << where;
        EXPECT_TRUE(spinUntil([&] { return box()->messageField()->hasFocus(); })) << where;
    };
    openFromRecents(a);
    expectWordsOfA("back in chat A");
    // The chat screen goes with its place and is made anew.
    clickThroughServer(sidebarRow(QStringLiteral("Brain")));
    ASSERT_TRUE(spinUntil([&] { return !screen(); }));
    openFromRecents(a);
    expectWordsOfA("chat A shown by a new chat screen");

    // Return sends them where they were typed, with their subject.
    press(QStringLiteral("Return"));
    ASSERT_TRUE(
        spinUntil([&] { return screen()->conversation().messages().size() == 4 && answered(); }, 20000));
    EXPECT_EQ(boxText().toStdString(), "");
    const std::string storedInA = storedQuestions(a.toStdString());
    EXPECT_NE(storedInA.find(wordsOfA.toStdString()), std::string::npos) << storedInA;
    EXPECT_NE(storedInA.find("\"welcome\""), std::string::npos) << storedInA;

    // A new chat whose first answer is still coming: words typed in its reply box stay with it when the
    // service names it, and come back when it is opened again from the sidebar; the chat shown meanwhile
    // never has them.
    clickThroughServer(rail()->newChatRow());
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->showsHome() && box()->isVisible(); }));
    EXPECT_EQ(boxText().toStdString(), "");
    keysIntoBox();
    service->faults().add(service::Fault{"POST", "/api/ask", service::Fault::Kind::late, 500, {}, -1, 1});
    type(QStringLiteral("Plan my week"));
    press(QStringLiteral("Return"));
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000));
    ASSERT_TRUE(spinUntil(
        [&] { return screen()->thread()->isVisible() && box() == screen()->thread()->composer(); }));
    ASSERT_TRUE(spinUntil([&] { return box()->messageField()->hasFocus(); }));
    type(QStringLiteral("and the next"));
    service->faults().release();
    ASSERT_TRUE(spinUntil([&] { return screen()->conversation().id() && answered(); }, 20000));
    const QString named = *screen()->conversation().id();
    ASSERT_TRUE(spinUntil([&] { return model().place() == Place::chat(named); }));
    EXPECT_EQ(boxText().toStdString(), "and the next");
    ASSERT_TRUE(spinUntil([&] { return rail()->recentList()->rowRect(named).has_value(); }));
    openFromRecents(a);
    EXPECT_EQ(boxText().toStdString(), "") << "the new chat's words moved into another chat's box";
    openFromRecents(named);
    ASSERT_TRUE(spinUntil([&] { return boxText() == "and the next"; })) << boxText().toStdString();
    press(QStringLiteral("Return"));
    ASSERT_TRUE(
        spinUntil([&] { return screen()->conversation().messages().size() == 4 && answered(); }, 20000));
    EXPECT_NE(storedQuestions(named.toStdString()).find("and the next"), std::string::npos);
    EXPECT_EQ(storedQuestions(a.toStdString()).find("and the next"), std::string::npos);

    openFromRecents(b);
    EXPECT_EQ(boxText().toStdString(), "Plans words");

    // Left before the service names it, the new chat keeps those words, and finds them back once named.
    clickThroughServer(rail()->newChatRow());
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->showsHome() && box()->isVisible(); }));
    keysIntoBox();
    service->faults().add(service::Fault{"POST", "/api/ask", service::Fault::Kind::late, 500, {}, -1, 1});
    type(QStringLiteral("Plan my month"));
    press(QStringLiteral("Return"));
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000));
    ASSERT_TRUE(spinUntil(
        [&] { return screen()->thread()->isVisible() && box() == screen()->thread()->composer(); }));
    ASSERT_TRUE(spinUntil([&] { return box()->messageField()->hasFocus(); }));
    type(QStringLiteral("and the one after"));
    openFromRecents(a);
    EXPECT_EQ(boxText().toStdString(), "");
    service->faults().release();
    std::string month;
    ASSERT_TRUE(spinUntil(
        [&] {
            month = query("SELECT chat FROM chat_messages WHERE message LIKE '%Plan my month%'");
            return month != "<none>";
        },
        20000));
    openFromRecents(QString::fromStdString(month));
    ASSERT_TRUE(spinUntil([&] { return boxText() == "and the one after"; })) << boxText().toStdString();
    press(QStringLiteral("Return"));
    ASSERT_TRUE(
        spinUntil([&] { return screen()->conversation().messages().size() == 4 && answered(); }, 20000));
    EXPECT_NE(storedQuestions(month).find("and the one after"), std::string::npos);

    // The new chat's home box keeps its own words.
    clickThroughServer(rail()->newChatRow());
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->showsHome() && box()->isVisible(); }));
    EXPECT_EQ(boxText().toStdString(), "");
    keysIntoBox();
    type(QStringLiteral("Home words"));
    openFromRecents(a);
    EXPECT_EQ(boxText().toStdString(), "");
    clickThroughServer(rail()->newChatRow());
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->showsHome() && boxText() == "Home words"; }))
        << boxText().toStdString();

    // A deleted chat's words go with it; sign-out ends the rest.
    ChatDrafts& drafts = ChatDrafts::of(model());
    ASSERT_EQ(drafts.draft(b).text, "Plans words");
    ASSERT_TRUE(awaitVoid(model().deleteChat(b)));
    EXPECT_TRUE(drafts.draft(b).isEmpty());
    EXPECT_EQ(drafts.count(), 1);
    ASSERT_TRUE(awaitVoid(model().signOut()));
    EXPECT_EQ(drafts.count(), 0);
}

// The new chat's words and subject belong to the space they were typed in: another space's new chat shows
// its own box, and a question asked there carries none of them; back in the first space they are there.
TEST_F(ChatServiceDisplay, ANewChatsWordsStayInTheirSpace) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool types and clicks";
    ownStudio();
    clickThroughServer(rail()->newChatRow());
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->showsHome() && box()->isVisible(); }));
    keysIntoBox();
    type(QStringLiteral("What did Ana say about "));
    box()->control().insertAbout(QStringLiteral("welcome"), QStringLiteral("Welcome to Nolvar"), 0, true);
    const AskDraft personal = box()->messageField()->draft();
    ASSERT_TRUE(personal.about);

    const auto inSpace = [&](const QString& id) {
        ASSERT_TRUE(awaitVoid(model().switchWorkspace(id)));
        ASSERT_TRUE(spinUntil([&] {
            return model().me() && model().me()->workspace.id == id && screen() && screen()->showsHome() &&
                   box()->isVisible();
        }));
    };
    inSpace(QStringLiteral("team-studio"));
    EXPECT_TRUE(spinUntil([&] { return boxText().isEmpty(); })) << "Personal's words followed into Studio";
    keysIntoBox();
    type(QStringLiteral("Studio words"));
    press(QStringLiteral("Return"));
    std::string team;
    ASSERT_TRUE(spinUntil(
        [&] {
            team = query("SELECT id FROM chats WHERE workspace = 'team-studio'");
            return team != "<none>" && answered();
        },
        20000));
    const std::string asked = storedQuestions(team);
    EXPECT_EQ(asked.find("Ana"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("\"welcome\""), std::string::npos) << "a Studio chat's subject is a personal entry";

    inSpace(QStringLiteral("personal-local"));
    EXPECT_TRUE(spinUntil([&] { return box()->messageField()->draft() == personal; }))
        << boxText().toStdString();
}

// Words typed and not sent outlast a Quit and a SIGTERM: the next launch shows them in the chat's box and
// in New chat's, from a file only the user reads. They are the account's alone: sign-out takes them, file
// and all, and another account signed in next never sees them, not even from a file left behind.
TEST_F(ChatServiceDisplay, UnsentWordsOutlastAQuitForTheirAccountAlone) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool types and clicks";
    const QString chat = QStringLiteral("welcome-chat");
    auto& db = service->database();
    ASSERT_TRUE(db.exec("INSERT INTO accounts (id, email, name, workspace) VALUES ('bea', 'bea@example.com', "
                        "'Bea', 'personal-bea')"));
    ASSERT_TRUE(
        db.exec("INSERT INTO workspaces (id, name, kind) VALUES ('personal-bea', 'Personal', 'personal')"));
    ASSERT_TRUE(
        db.exec("INSERT INTO members (workspace, account, role) VALUES ('personal-bea', 'bea', 'owner')"));
    const QString local = store->items.value(TokenStore::deviceTokenKey);
    const QString bea = QString::fromStdString(service->issueToken("bea", device));

    const auto typeIn = [&](const std::optional<QString>& id, const QString& words) {
        if (id) {
            openFromRecents(*id);
        } else {
            clickThroughServer(rail()->newChatRow());
            ASSERT_TRUE(spinUntil([&] { return screen() && screen()->showsHome() && box()->isVisible(); }));
        }
        keysIntoBox();
        type(words);
    };
    // The app ends as `how` ends it, and starts again signed in with `token`.
    const auto relaunch = [&](const std::function<void()>& how, const QString& token) {
        QTimer tooLong;
        tooLong.setSingleShot(true);
        QObject::connect(&tooLong, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        tooLong.start(15000);
        QTimer::singleShot(0, window, how);
        ASSERT_EQ(QApplication::exec(), 0) << "the app did not quit";
        app.reset();
        engines.reset();
        // A new account's sign-in finds no profile of the last one, which its sign-out took.
        if (token != store->items.value(TokenStore::deviceTokenKey))
            ProfileCache::remove();
        store->items.insert(TokenStore::deviceTokenKey, token);
        Start start;
        start.size = QSize(1400, 820);
        startApp(start);
        ASSERT_TRUE(spinUntil([&] { return screen() && screen()->isVisible(); }));
    };
    const auto ctrlQ = [&] { press(QStringLiteral("ctrl+q")); };
    // The words each box shows, New chat's first.
    const auto shown = [&](const QString& id) {
        QStringList words;
        clickThroughServer(rail()->newChatRow());
        EXPECT_TRUE(spinUntil([&] { return screen() && screen()->showsHome() && box()->isVisible(); }));
        QCoreApplication::processEvents();
        words << boxText();
        openFromRecents(id);
        words << boxText();
        return words;
    };

    typeIn(chat, QStringLiteral("Chat words"));
    typeIn(std::nullopt, QStringLiteral("Home words"));
    relaunch(ctrlQ, local);
    EXPECT_TRUE(spinUntil([&] { return screen()->showsHome() && boxText() == "Home words"; }))
        << "New chat's words are gone: " << boxText().toStdString();
    const QString path = ChatDrafts::storePath();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(std::filesystem::status(path.toStdString()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(shown(chat), QStringList({"Home words", "Chat words"}));

    // Words changed and ended by SIGTERM come back as they were last typed.
    keysIntoBox();
    press(QStringLiteral("End"));
    type(QStringLiteral(" again"));
    relaunch([] { ::raise(SIGTERM); }, local);
    EXPECT_EQ(shown(chat), QStringList({"Home words", "Chat words again"}));

    // Sign-out takes them; Bea signed in next sees none, and neither does the same account back again.
    ASSERT_TRUE(awaitVoid(model().signOut()));
    EXPECT_FALSE(QFile::exists(path));
    relaunch(ctrlQ, bea);
    ASSERT_EQ(model().me()->account.id, "bea");
    EXPECT_TRUE(boxText().isEmpty()) << boxText().toStdString();
    typeIn(std::nullopt, QStringLiteral("Bea's words"));
    // The local account signs in again on this computer, with a token of its own.
    relaunch(ctrlQ, QString::fromStdString(service->issueToken(service::ServiceApp::localAccount, device)));
    EXPECT_EQ(shown(chat), QStringList({"", ""})) << "the local account saw Bea's words";
    EXPECT_FALSE(QFile::exists(path)) << "Bea's words stayed on disk for another account";
}

// A question refused while the user was in the Brain, in a chat and in a new chat: its failure is said with
// Open chat, not taken, and the app ends by Quit or by the desktop session's end. At the next launch the
// question's words are in the box of the chat it was asked in (the New chat's, when the service never made
// its chat), ready to be asked again, and the service stored none of it.
TEST_F(ChatServiceDisplay, AQuestionRefusedWhereNobodySawItOutlastsTheAppsEnd) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool types and clicks";
    const QString chat = QStringLiteral("welcome-chat");
    const auto relaunch = [&](const std::function<void()>& how) {
        QTimer tooLong;
        tooLong.setSingleShot(true);
        QObject::connect(&tooLong, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        tooLong.start(15000);
        QTimer::singleShot(0, window, how);
        ASSERT_EQ(QApplication::exec(), 0) << "the app did not quit";
        app.reset();
        engines.reset();
        Start start;
        start.size = QSize(1400, 820);
        startApp(start);
        ASSERT_TRUE(spinUntil([&] { return screen() && screen()->isVisible(); }));
    };
    const auto openNewChat = [&] {
        clickThroughServer(rail()->newChatRow());
        ASSERT_TRUE(spinUntil([&] { return screen() && screen()->showsHome() && box()->isVisible(); }));
    };
    struct Case {
        const char* what;
        bool newChat;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"a chat, Quit", false, [&] { press(QStringLiteral("ctrl+q")); }},
        {"a chat, the session's end", false, [] { ::raise(SIGTERM); }},
        {"a new chat, Quit", true, [&] { press(QStringLiteral("ctrl+q")); }},
    };
    int turn = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString question = QStringLiteral("Who signs the lease %1?").arg(++turn);
        if (c.newChat)
            openNewChat();
        else
            openFromRecents(chat);
        ASSERT_FALSE(HasFatalFailure());
        const std::string storedBefore = storedQuestions(chat.toStdString());
        const std::string chatsBefore = query("SELECT count(*) FROM chats");
        service->faults().add(service::Fault{"POST", "/api/ask", service::Fault::Kind::refuse, 500,
                                             "The assistant is resting.", -1, 1});
        keysIntoBox();
        type(question);
        press(QStringLiteral("Return"));
        ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000));
        clickThroughServer(sidebarRow(QStringLiteral("Brain")));
        ASSERT_TRUE(spinUntil([&] { return model().place().kind == Place::Kind::brain && !screen(); }));
        clearToasts();
        service->faults().release();
        ASSERT_TRUE(
            spinUntil([&] { return toastTexts().contains(QStringLiteral("didn't get an answer")); }, 10000))
            << toastTexts().toStdString();
        relaunch(c.end);
        ASSERT_FALSE(HasFatalFailure());
        if (c.newChat)
            openNewChat();
        else
            openFromRecents(chat);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(spinUntil([&] { return boxText() == question; }))
            << "the refused question's words went with the app; the box holds " << boxText().toStdString();
        EXPECT_EQ(storedQuestions(chat.toStdString()), storedBefore);
        EXPECT_EQ(query("SELECT count(*) FROM chats"), chatsBefore);
        // Out of the next case's way, kept as empty.
        box()->control().clear();
        ASSERT_TRUE(spinUntil([&] {
            return ChatDrafts::of(model())
                .draft(c.newChat ? std::nullopt : std::optional<QString>(chat))
                .isEmpty();
        }));
    }
}

// A question asked in one space, then a switch to another before its answer fails: the chat it was asked in
// is out of sight, so a toast names it and leads back there, to the question with its error.
TEST_F(ChatServiceDisplay, AFailureInASpaceLeftIsSaidWithTheWayBack) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool types and clicks";
    ownStudio();
    ASSERT_TRUE(awaitVoid(model().refresh()));
    ASSERT_TRUE(spinUntil([&] { return model().me() && model().me()->workspaces.size() == 2; }));
    const QString chat = QStringLiteral("welcome-chat");
    const QString question = QStringLiteral("Who has the studio keys?");
    openFromRecents(chat);
    const qsizetype before = screen()->conversation().messages().size();
    // The answer's first piece comes, then the connection drops when released.
    service::Fault cut{"POST", "/api/ask", service::Fault::Kind::dropAfter, 500, {}, -1, 1};
    cut.pieces = 1;
    service->faults().add(cut);
    keysIntoBox();
    type(question);
    press(QStringLiteral("Return"));
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000));
    ASSERT_TRUE(spinUntil([&] { return boxText().isEmpty(); }));

    clickThroughServer(rail()->workspaceSwitch());
    QMenu* menu = openedMenu();
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions())
        if (action->text().contains(QStringLiteral("Studio")))
            menu->setActiveAction(action);
    ASSERT_TRUE(menu->activeAction());
    press(QStringLiteral("Return"));
    ASSERT_TRUE(spinUntil(
        [&] {
            return model().me() && model().me()->workspace.id == "team-studio" && screen() &&
                   screen()->showsHome() && !model().switchingSpace();
        },
        10000));
    clearToasts();
    service->faults().release();
    const QString told =
        QStringLiteral("The question in \u201CWhat Nolvar can do\u201D didn't get an answer.");
    ToastHost* host = window->findChild<ToastHost*>();
    ToastRow* row = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            for (const auto& toast : model().toasts().items())
                if (toast.text.startsWith(told))
                    row = host->row(toast.id);
            return row && row->actionButton() && row->actionButton()->isVisible() && row->presence() >= 1.0;
        },
        10000))
        << "the failure went unsaid; toasts: " << toastTexts().toStdString();
    EXPECT_EQ(row->actionButton()->text(), "Open chat");
    clickThroughServer(row->actionButton());
    ASSERT_TRUE(spinUntil(
        [&] {
            AnswerView* error = screen() ? screen()->thread()->lastAnswer() : nullptr;
            return screen()->conversation().id() == chat && error && error->isVisible() &&
                   error->message().error && screen()->thread()->question(before) &&
                   screen()->thread()->question(before)->message().text == question;
        },
        10000))
        << "the failed question is not shown back in its chat";
}

// Return in New chat while a switch to another space is on its way: no chat is made in the space switched
// to; once it lands, the words are still in the New chat of the space they were typed in, a toast says they
// were not sent, and its way back leads to them.
TEST_F(ChatServiceDisplay, AReturnInNewChatDuringASwitchKeepsItsWordsInItsSpaceAndSaysSo) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool types and clicks";
    ownStudio();
    ASSERT_TRUE(awaitVoid(model().refresh()));
    ASSERT_TRUE(spinUntil([&] { return model().me() && model().me()->workspaces.size() == 2; }));
    const QString personal = model().me()->workspace.id;
    const QString words = QStringLiteral("Who waters the plants?");
    clickThroughServer(rail()->newChatRow());
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->showsHome() && box()->isVisible(); }));
    keysIntoBox();
    type(words);
    const std::string chats = query("SELECT count(*) FROM chats");

    service->faults().add(
        service::Fault{"POST", "/api/workspaces/switch", service::Fault::Kind::late, 500, {}, -1, 1});
    clickThroughServer(rail()->workspaceSwitch());
    QMenu* menu = openedMenu();
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions())
        if (action->text().contains(QStringLiteral("Studio")))
            menu->setActiveAction(action);
    ASSERT_TRUE(menu->activeAction());
    press(QStringLiteral("Return"));
    ASSERT_TRUE(spinUntil([&] { return model().switchingSpace() && service->faults().held() == 1; }, 10000));
    keysIntoBox();
    clearToasts();
    press(QStringLiteral("Return"));
    service->faults().release();
    ASSERT_TRUE(spinUntil(
        [&] {
            return model().me()->workspace.id == "team-studio" && !model().switchingSpace() && screen() &&
                   screen()->showsHome();
        },
        10000));
    QString told;
    ASSERT_TRUE(spinUntil(
        [&] {
            for (const auto& toast : model().toasts().items())
                if (toast.text.contains(QStringLiteral("not sent")))
                    told = toast.text;
            return !told.isEmpty();
        },
        5000))
        << "the Return went unsaid; toasts: " << toastTexts().toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Personal"))) << told.toStdString();
    EXPECT_EQ(query("SELECT count(*) FROM chats"), chats) << "a chat was made for the words";
    EXPECT_TRUE(boxText().isEmpty()) << "Personal's words in Studio's box: " << boxText().toStdString();

    ToastHost* host = window->findChild<ToastHost*>();
    ToastRow* row = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (const auto& toast : model().toasts().items())
            if (toast.text == told)
                row = host->row(toast.id);
        return row && row->actionButton() && row->actionButton()->isVisible() && row->presence() >= 1.0;
    }));
    EXPECT_EQ(row->actionButton()->text(), "Back to Personal");
    clickThroughServer(row->actionButton());
    EXPECT_TRUE(spinUntil(
        [&] {
            return model().me()->workspace.id == personal && !model().switchingSpace() && screen() &&
                   screen()->showsHome() && boxText() == words;
        },
        10000))
        << "back in Personal, its New chat holds " << boxText().toStdString();
    EXPECT_EQ(query("SELECT count(*) FROM chats"), chats);
}
