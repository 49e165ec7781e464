// The chat place as a person uses it in the app's real main window on a real X server, against the
// stand-in service: ask from the home and watch the answer stream with its sources, pick a quick reply,
// confirm an action card and undo it, rate and share, keep an answer, edit a question and think harder,
// make a share link; then a long stored chat and the compact home the layout switch makes. Screenshots land
// in the build folder, light and dark.

#include "app/AppScreens.h"
#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatHome.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatShareForm.h"
#include "ask/screens/ChatThread.h"
#include "ask/views/ActionCard.h"
#include "ask/views/AnswerView.h"
#include "ask/views/Choices.h"
#include "ask/views/DaysField.h"
#include "ask/views/QuestionView.h"
#include "client/TokenStore.h"
#include "design/Compact.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/FocusRing.h"
#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/MButton.h"
#include "design/MarkdownView.h"
#include "design/RowSurface.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"
#include "session/AppModel.h"
#include "session/Place.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/NolvarApp.h"
#include "shell/PlaceView.h"
#include "shell/RootView.h"
#include "shell/ShellFixture.h" // delayed replies
#include "shell/Theme.h"
#include "support/HeldReply.h"
#include "support/MainWindowFixture.h"
#include "support/MenuPick.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// An answer in many pieces, then its last event.
std::vector<std::string> streamOf(const QString& text, int pieces, const std::string& last) {
    std::vector<std::string> events;
    const int step = std::max<int>(1, int(text.size()) / pieces);
    for (int at = 0; at < text.size(); at += step)
        events.push_back(JSON::object({{"d", text.mid(at, step)}}).encoded().toStdString());
    events.push_back(last);
    return events;
}

const QString firstAnswer =
    QStringLiteral("## What we decided\n\nWe ship the **beta** on Friday, after one more review.\n\n"
                   "- Ben drafts the email to the pilot teams\n- Ana checks the pricing table\n"
                   "- Everyone reads the release notes\n\n| Who | What |\n|---|---|\n| Ben | Email |\n"
                   "| Ana | Pricing |\n\nChoices: Draft the email | Make a task");

} // namespace

class ChatDisplay : public StandInWindowFixture {
protected:
    void SetUp() override {
        StandInWindowFixture::SetUp();
        service.on("GET", "/api/limits", standin::Reply::json(200, R"({"label":"Pro","rows":[]})"));
        service.on("GET", "/api/home",
                   standin::Reply::json(200, R"({"chips":[{"icon":"calendar","text":"What is on my week?"},)"
                                             R"({"icon":"list-todo","text":"What do I owe people?"},)"
                                             R"({"icon":"brain","text":"Sum up the last séance"},)"
                                             R"({"icon":"sparkles","text":"Draft a follow-up email"}]})"));
        Start start;
        start.size = QSize(1100, 760);
        startApp(start);
        ASSERT_TRUE(spinUntil([&] { return screen() != nullptr && screen()->isVisible(); }));
    }
    ChatScreen* screen() const { return shownScreen<ChatScreen>(); }
    // Opens a stored chat of these messages.
    void openChat(const QString& id, const QString& title, const JSON& msgs) {
        service.on(
            "GET", "/api/chats/:id",
            standin::Reply::json(
                200, JSON::object({{"chat", JSON::object({{"id", id}, {"title", title}, {"msgs", msgs}})}})
                         .encoded()
                         .toStdString()));
        app->model().setPlace(Place::chat(id));
    }
    void both(const QString& name) { shootBoth("chat", name, 350); }
    void shoot(const QString& file) { MainWindowFixture::shoot("chat", file, 350); }
    IconButton* action(AnswerView* answer, const QString& label) {
        IconButton* button = answer ? answer->button(label) : nullptr;
        EXPECT_TRUE(button) << label.toStdString();
        return button;
    }
};

TEST_F(ChatDisplay, AsksPicksConfirmsRatesKeepsEditsAndShares) {
    ChatScreen* chat = screen();
    ASSERT_TRUE(spinUntil([&] { return chat->home()->chipButtons().size() == 4; }));
    EXPECT_TRUE(chat->showsHome());
    EXPECT_FALSE(chat->hello().isEmpty());
    both("home-wide");

    // Ask from the home; the answer streams in pieces and is drawn at most once a frame.
    service.on(
        "POST", "/api/ask",
        standin::Reply::events(
            streamOf(firstAnswer, 400,
                     JSON::object(
                         {{"done", true},
                          {"text", ChatThread::withoutTrailingChoices(firstAnswer)},
                          {"chat", JSON::object({{"id", "c9"}, {"title", "Beta"}})},
                          {"choices", JSON::array({"Draft the email", "Make a task"})},
                          {"level", "fast"},
                          {"thought", 4.2},
                          {"up",
                           JSON::array({JSON::object({{"level", "deep"}, {"label", "Deep"}, {"times", 3}})})},
                          {"sources",
                           JSON::array(
                               {JSON::object({{"id", "m1"}, {"title", "Weekly sync"}, {"day", "2026-03-05"}}),
                                JSON::object({{"id", "m2"}, {"title", "Pricing notes"}})})}})
                         .encoded()
                         .toStdString()),
            4));
    MessageField* field = chat->home()->composer()->messageField();
    field->setFocus();
    QTest::keyClicks(field, "What did we decide about the beta?");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !chat->showsHome(); }));
    ChatThread* thread = chat->thread();
    ASSERT_TRUE(spinUntil([&] { return thread->showsLive() && !thread->liveText().isEmpty(); }));
    const QPointer<MarkdownView> streamedView = thread->liveView();
    shoot("streaming-light.png");
    ASSERT_TRUE(spinUntil([&] { return !chat->conversation().busy(); }, 20000));
    EXPECT_LT(thread->liveRenders(), 400);
    EXPECT_GT(thread->liveRenders(), 0);
    // The first answer brought the chat's id: the place names it and the Share bar shows.
    ASSERT_TRUE(spinUntil([&] { return app->model().place() == Place::chat("c9"); }));
    EXPECT_EQ(screen(), chat);
    EXPECT_TRUE(thread->showsShareBar());
    AnswerView* answer = thread->lastAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->sourcePills().size(), 2);
    EXPECT_FALSE(answer->text()->text().contains("Choices:"));
    // The answer keeps the blocks that streamed rather than laying the whole text out again.
    EXPECT_EQ(answer->text(), streamedView.data());
    EXPECT_EQ(answer->text()->blocks(), Markdown::parse(ChatThread::withoutTrailingChoices(firstAnswer)));
    EXPECT_NE(thread->liveView(), streamedView.data());
    ASSERT_TRUE(thread->choices());
    EXPECT_EQ(thread->choices()->choices(), (QStringList{"Draft the email", "Make a task"}));
    both("thread");

    // A quick reply asks again; the answer proposes an action card in the dock.
    service.on(
        "POST", "/api/ask",
        standin::Reply::events(
            {JSON::object(
                 {{"done", true},
                  {"text", ""},
                  {"card",
                   JSON::object(
                       {{"id", "k1"},
                        {"verb", "create_task"},
                        {"title", "Add a task: Email the pilot teams"},
                        {"confirm", "Add task"},
                        {"fields",
                         JSON::array(
                             {JSON::object(
                                  {{"key", "title"}, {"label", "Task"}, {"value", "Email the pilot teams"}}),
                              JSON::object({{"key", "due"},
                                            {"label", "Due"},
                                            {"edit", "date"},
                                            {"value", "2026-03-16"}}),
                              JSON::object(
                                  {{"key", "at"}, {"label", "At"}, {"edit", "time"}, {"value", "09:30"}}),
                              JSON::object({{"key", "days"},
                                            {"label", "Repeat"},
                                            {"edit", "days"},
                                            {"value", "1,3,5"}})})},
                        {"warnings", JSON::array({"Ben is away until Monday."})},
                        {"state", "open"}})}})
                 .encoded()
                 .toStdString()}));
    QTest::mouseClick(thread->choices()->rows().at(1), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return service.count("POST", "/api/ask") == 2; }));
    EXPECT_EQ(JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/ask")->body))["question"],
              JSON("Make a task"));
    ASSERT_TRUE(spinUntil([&] { return thread->dockedCard() != nullptr; }, 10000));
    ActionCard* card = thread->dockedCard();
    // The open card shows once, in the dock; its answer in the thread leaves it out.
    const auto shownCards = [&] {
        int shown = 0;
        for (ActionCard* each : window->findChildren<ActionCard*>())
            shown += each->isVisible() ? 1 : 0;
        return shown;
    };
    ASSERT_TRUE(spinUntil([&] {
        AnswerView* proposing = thread->lastAnswer();
        return proposing && proposing != answer && proposing->isVisible();
    }));
    EXPECT_EQ(shownCards(), 1);
    both("card-open");

    // Review shows each field's editor; a weekday chip edits the days in place.
    MButton* review = nullptr;
    for (auto* button : card->findChildren<MButton*>())
        if (button->text() == "Review")
            review = button;
    ASSERT_TRUE(review);
    QTest::mouseClick(review, Qt::LeftButton);
    auto* days = card->findChild<DaysField*>();
    ASSERT_TRUE(days && days->isVisible());
    QTest::mouseClick(days->chip(2), Qt::LeftButton);
    EXPECT_EQ(card->values().value("days"), "1,2,3,5");
    both("card-review");
    // Done fades the fields out as the card eases back to its summary, which reads the edit.
    QTest::mouseClick(review, Qt::LeftButton);
    ASSERT_TRUE(card->findChild<QWidget*>("fadingOut"));
    ASSERT_TRUE(spinUntil([&] { return !card->findChild<QWidget*>("fadingOut"); }));
    both("card-reviewed");

    // Confirm: both buttons wait for the reply; the card settles with Undo, and Undo goes through.
    service.on("POST", "/api/ask/card", delayed(200, R"({"text":"Task added","undo_id":"u/1"})", 400));
    QTest::mouseClick(card->confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(card->cancelButton()->isEnabled());
    QTest::mouseClick(card->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return thread->dockedCard() == nullptr; }));
    EXPECT_EQ(service.count("POST", "/api/ask/card"), 1);
    const JSON sent = JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/ask/card")->body));
    EXPECT_EQ(sent["action"], JSON("confirm"));
    EXPECT_EQ(sent["chat"], JSON("c9"));
    EXPECT_EQ(sent["payload"]["title"], JSON("Email the pilot teams"));
    EXPECT_EQ(sent["payload"]["due"], JSON("2026-03-16"));
    EXPECT_EQ(sent["payload"]["days"], JSON("1,2,3,5"));
    AnswerView* settled = thread->lastAnswer();
    ASSERT_TRUE(settled && settled->card());
    EXPECT_EQ(settled->card()->state(), "done");
    ASSERT_TRUE(settled->card()->undoButton());
    both("card-settled");
    service.on("POST", "/api/undo/:id", standin::Reply::json(200, R"({"ok":true})"));
    QTest::mouseClick(settled->card()->undoButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return service.count("POST", "/api/undo/:id") == 1; }));
    EXPECT_EQ(service.last("POST", "/api/undo/:id")->path, "/api/undo/u%2F1");
    ASSERT_TRUE(spinUntil([&] {
        AnswerView* now = thread->lastAnswer();
        return now && now->card() && now->card()->state() == "undone";
    }));

    // Rate the first answer and share the exchange from the request that follows.
    service.on("POST", "/api/ask/rate", standin::Reply::json(200, R"({"ok":true})"));
    AnswerView* first = qobject_cast<AnswerView*>(thread->rows().at(1));
    ASSERT_TRUE(first);
    QTest::mouseClick(action(first, "Good answer"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return first->shareAsk() != nullptr; }));
    both("rated");
    MButton* shareIt = nullptr;
    for (auto* button : first->shareAsk()->findChildren<MButton*>())
        if (button->text() == "Share")
            shareIt = button;
    ASSERT_TRUE(shareIt);
    QTest::mouseClick(shareIt, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] {
        const auto last = service.last("POST", "/api/ask/rate");
        return last && JSON::parse(QByteArray::fromStdString(last->body))["share"] == JSON(true);
    }));
    ASSERT_TRUE(spinUntil([&] { return first->shareAsk() == nullptr; }));

    // Keep: a double press posts once.
    service.on("POST", "/api/ask/keep", delayed(200, R"({"ok":true,"memory":{"id":"n7"}})", 300));
    IconButton* keep = action(first, "Keep in the Brain");
    QTest::mouseClick(keep, Qt::LeftButton);
    first->keep();
    ASSERT_TRUE(spinUntil([&] { return chat->conversation().messages().at(1).kept; }));
    QTest::qWait(200);
    EXPECT_EQ(service.count("POST", "/api/ask/keep"), 1);

    // Edit the question and send it again from that point.
    service.on("POST", "/api/ask",
               standin::Reply::events({R"({"done":true,"text":"The beta ships on Friday.","level":"fast",)"
                                       R"("up":[{"level":"deep","label":"Deep","times":3}]})"}));
    QuestionView* question = thread->question(0);
    ASSERT_TRUE(question);
    QTest::mouseClick(question->editButton(), Qt::LeftButton);
    ASSERT_TRUE(question->isEditing());
    question->editor()->setPlainText("When does the beta ship?");
    QTest::mouseClick(question->sendButton(), Qt::LeftButton);
    // The later question and answer would go: the chat asks first.
    DialogHost* host = DialogHost::of(chat);
    ASSERT_TRUE(host);
    QAbstractButton* send = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        auto* card =
            host->entries().isEmpty() ? nullptr : qobject_cast<DialogCard*>(host->entries().last().content);
        if (!card)
            return false;
        for (auto* button : card->footer()->findChildren<QAbstractButton*>())
            if (button->text() == QLatin1String("Send"))
                send = button;
        return send != nullptr;
    }));
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return service.count("POST", "/api/ask") == 3; }));
    EXPECT_EQ(JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/ask")->body))["question"],
              JSON("When does the beta ship?"));
    ASSERT_TRUE(spinUntil([&] {
        return !chat->conversation().busy() && thread->question(0) &&
               thread->question(0)->message().text == "When does the beta ship?";
    }));

    // Think harder lists its levels in a menu, two lines each, and regenerates at the one picked.
    AnswerView* fresh = thread->lastAnswer();
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(fresh->button("Think harder"));
    EXPECT_TRUE(fresh->button("Think harder")->isEnabled()) << "still disabled after the answer ended";
    EXPECT_TRUE(fresh->button("Ask again")->isEnabled());
    QStringList levels;
    PickInNextMenu pickDeep("Deep\nAbout 3× usage", [&](QMenu* menu) {
        EXPECT_EQ(menu->objectName(), "thinkHarder");
        for (QAction* action : menu->actions())
            levels.append(action->text());
        saveShot(menu, "chat", "think-harder-menu-light.png", 350);
    });
    QTest::mouseClick(fresh->button("Think harder"), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return pickDeep.picked(); }));
    EXPECT_EQ(levels, QStringList{"Deep\nAbout 3× usage"});
    ASSERT_TRUE(spinUntil([&] { return service.count("POST", "/api/ask") == 4; }));
    EXPECT_EQ(JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/ask")->body))["level"],
              JSON("deep"));
    ASSERT_TRUE(spinUntil([&] { return !chat->conversation().busy(); }));

    // The share form makes a link and copies it.
    service.on("GET", "/api/chats/:id/share", standin::Reply::json(200, R"({"share":null})"));
    service.on(
        "POST", "/api/chats/:id/share",
        standin::Reply::json(200, R"({"share":{"url":"https://nolvar.example/s/abc","visibility":"private",)"
                                  R"("expires_at":null}})"));
    QTest::mouseClick(thread->shareButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return chat->shareForm() && chat->shareForm()->isLoaded(); }));
    both("share-form");
    QTest::mouseClick(chat->shareForm()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(
        spinUntil([&] { return QGuiApplication::clipboard()->text() == "https://nolvar.example/s/abc"; }));
    const JSON made =
        JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/chats/:id/share")->body));
    EXPECT_EQ(made["expires"], JSON("never"));
    EXPECT_EQ(service.last("POST", "/api/chats/:id/share")->path, "/api/chats/c9/share");
    both("share-made");
    chat->setSharing(false);
}

// Following the end of a long answer moves what is already on screen rather than drawing it again: what
// the window shows must stay what it would draw afresh, with no strip left behind.
TEST_F(ChatDisplay, FollowsALongAnswerWithNothingStaleOnScreen) {
    QString text;
    for (int part = 0; part < 24; ++part)
        text += QStringLiteral("Part %1 of the plan, with **owners** for each risk.\n\n- One\n- Two\n\n"
                               "| Who | What |\n|---|---|\n| Ana | Pricing |\n\n")
                    .arg(part);
    service.on(
        "POST", "/api/ask",
        standin::Reply::events(
            streamOf(text, 600, JSON::object({{"done", true}, {"text", text}}).encoded().toStdString()), 4));
    ChatScreen* chat = screen();
    chat->conversation().send(QStringLiteral("Write the plan"));
    ChatThread* thread = chat->thread();
    QScrollBar* bar = thread->scroller()->verticalScrollBar();
    for (int check = 0; check < 3; ++check) {
        const int shown = thread->liveRenders();
        ASSERT_TRUE(spinUntil([&] { return thread->liveRenders() >= shown + 12; }, 20000));
        // On a busy machine the scroll range follows the text a layout pass later.
        ASSERT_TRUE(spinUntil([&] { return bar->maximum() > 0; }, 20000))
            << "the answer is long enough to scroll";
        EXPECT_TRUE(spinUntil([&] { return bar->value() == bar->maximum(); }))
            << bar->value() << " of " << bar->maximum();
        // Everything asked for is drawn and sent to the X server before both pictures are taken.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const QImage onScreen =
            window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (onScreen != drawn) {
            const QString folder = shotFolder("chat");
            onScreen.save(folder + QStringLiteral("/stale-on-screen.png"));
            drawn.save(folder + QStringLiteral("/stale-drawn.png"));
        }
        EXPECT_EQ(onScreen, drawn) << "check " << check;
    }
    ASSERT_TRUE(spinUntil([&] { return !chat->conversation().busy(); }, 20000));
}

TEST_F(ChatDisplay, OpensALongChatAndShowsTheCompactHome) {
    JSON msgs = JSON::array({});
    for (int i = 0; i < 40; ++i) {
        msgs.append(JSON::object(
            {{"role", "u"}, {"text", QStringLiteral("Question %1: what changed in week %1?").arg(i)}}));
        msgs.append(JSON::object(
            {{"role", "m"},
             {"text",
              QStringLiteral("In week %1 the team **closed %2 tasks** and moved the launch review.\n\n"
                             "- Notes from the sync\n- The pricing table")
                  .arg(i)
                  .arg(i * 3)}}));
    }
    openChat("c1", "Quarterly plan", msgs);
    ChatScreen* chat = screen();
    ASSERT_TRUE(chat);
    // A long chat opens at its end with its last rows made; scrolling up makes the earlier ones.
    ASSERT_TRUE(spinUntil([&] { return chat->conversation().messages().size() == 80; }, 10000));
    ASSERT_TRUE(spinUntil([&] { return chat->thread()->rows().size() == 60; }));
    QScrollBar* bar = chat->thread()->scroller()->verticalScrollBar();
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    both("long-thread");
    bar->setValue(0);
    ASSERT_TRUE(spinUntil([&] { return chat->thread()->rows().size() == 80; }));
    ASSERT_TRUE(spinUntil([&] { return bar->value() > 0; })) << "the rows in view stay in view";

    // Rating an earlier answer leaves the reader where they read.
    service.on("POST", "/api/ask/rate", standin::Reply::json(200, R"({"ok":true})"));
    const auto scrolled = [&] { return std::pair(bar->value(), bar->maximum()); };
    bar->setValue(bar->maximum() / 3);
    ASSERT_TRUE(settled(scrolled));
    const int reading = bar->value();
    AnswerView* early = qobject_cast<AnswerView*>(chat->thread()->rows().at(1));
    ASSERT_TRUE(early);
    QTest::mouseClick(action(early, "Good answer"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return chat->conversation().messages().at(1).rating == 1; }));
    // What the rating shows has been laid out.
    ASSERT_TRUE(settled(scrolled));
    EXPECT_EQ(bar->value(), reading);
    // Rated from the keyboard, the focus stays on the rating with its ring.
    IconButton* notRight = action(early, "Not right");
    ASSERT_TRUE(notRight);
    // A key pressed since the pointer was last used: the keyboard is in use.
    QTest::keyClick(notRight, Qt::Key_Shift);
    notRight->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([&] { return FocusRing::showsKeyboardFocus(notRight); }));
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return chat->conversation().messages().at(1).rating == -1; }));
    ASSERT_TRUE(spinUntil([&] {
        auto* focused = qobject_cast<IconButton*>(QApplication::focusWidget());
        return focused && focused->label() == QStringLiteral("Not right") && focused->isVisible();
    })) << "the keys went to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_EQ(FocusRing::shared().target(), QApplication::focusWidget()) << "the ring went";

    // A chat that is gone says so and goes to a new chat.
    service.on("GET", "/api/chats/:id", standin::Reply::json(404, R"({"error":"Not found"})"));
    app->model().setPlace(Place::chat("gone"));
    ASSERT_TRUE(spinUntil([&] { return app->model().place() == Place::chat(); }));
    ASSERT_TRUE(spinUntil([&] {
        for (const auto& toast : app->model().toasts().items())
            if (toast.text == "That chat is gone.")
                return true;
        return false;
    }));

    // The main window's chat is never compact, even at its minimum width; the layout switch makes it so.
    window->resize(520, 760);
    ASSERT_TRUE(settled([&] { return screen() ? screen()->width() : 0; }));
    EXPECT_FALSE(screen()->home()->isCompact());
    setCompact(screen(), true);
    window->resize(window->width() + 10, 760);
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->home() && screen()->home()->isCompact(); }));
    ASSERT_TRUE(spinUntil([&] { return screen()->home()->chipButtons().size() == 4; }));
    both("home-compact");
}

// A stored chat: a question that names its subject, shown as a chip in its text, and an answer citing its
// sources; then a question about the same entry that does not name it, and an answer whose card lets the
// user pick which task it means. Rating the first answer asks to share the chat.
TEST_F(ChatDisplay, ASubjectAndATargetChooser) {
    const JSON task = JSON::object(
        {{"key", "task_id"},
         {"label", "Task"},
         {"edit", "select"},
         {"value", "t1"},
         {"choices", JSON::array({JSON::object({{"v", "t1"}, {"t", "Email the pilot teams"}}),
                                  JSON::object({{"v", "t2"}, {"t", "Check the pricing table"}})})}});
    const JSON launch = JSON::object({{"id", "m1"}, {"title", "Launch plan"}});
    const JSON msgs = JSON::array(
        {JSON::object({{"role", "u"}, {"text", "What is still open in the Launch plan?"}, {"about", launch}}),
         JSON::object(
             {{"role", "m"},
              {"text", "Two tasks are open: the email to the pilot teams and the pricing table."},
              {"sources",
               JSON::array({JSON::object({{"id", "m1"}, {"title", "Launch plan"}, {"day", "2026-03-05"}}),
                            JSON::object({{"id", "m2"},
                                          {"title", "Weekly sync with the pilot teams and the pricing group"},
                                          {"day", "2026-03-02"}})})}}),
         JSON::object({{"role", "u"},
                       {"text", "Which of these   is done?"},
                       {"about", JSON::object({{"id", "m1"}, {"title", "Launch plan"}})}}),
         JSON::object(
             {{"role", "m"},
              {"text", "Two tasks of the launch plan are open. Pick the one you finished."},
              {"sources",
               JSON::array({JSON::object({{"id", "m1"}, {"title", "Launch plan"}, {"day", "2026-03-05"}}),
                            JSON::object({{"id", "m2"}, {"title", "Weekly sync"}, {"day", "2026-03-02"}})})},
              {"card", JSON::object({{"id", "k7"},
                                     {"verb", "complete_task"},
                                     {"title", "Tick off a task"},
                                     {"confirm", "Tick off"},
                                     {"fields", JSON::array({task, JSON::object({{"key", "duration_min"},
                                                                                 {"label", "Time spent"},
                                                                                 {"value", "90"}})})},
                                     {"warnings", JSON::array({"Ana shares this task."})},
                                     {"state", "open"}})}})});
    openChat("c5", "Launch", msgs);
    ChatScreen* chat = screen();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(spinUntil([&] { return chat->conversation().messages().size() == 4; }, 10000));
    ChatThread* thread = chat->thread();
    ASSERT_TRUE(spinUntil([&] { return thread->dockedCard() != nullptr; }, 10000));
    ActionCard* card = thread->dockedCard();
    QuestionView* question = thread->question(2);
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->subjectLine()) << "the text does not name its subject";

    // The target shows as a numbered choice, not in the summary; the duration reads as one.
    QAbstractButton* second = nullptr;
    for (auto* button : card->findChildren<QAbstractButton*>())
        if (button->accessibleName() == "Check the pricing table")
            second = button;
    ASSERT_TRUE(second);
    QStringList lines;
    for (auto* label : card->findChildren<TokenLabel*>())
        lines << label->text();
    EXPECT_TRUE(lines.contains(durationText(90))) << lines.join(" | ").toStdString();
    QTest::mouseClick(second, Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] { return thread->dockedCard() && thread->dockedCard()->values().value("task_id") == "t2"; }));
    both("subject-target");

    QuestionView* named = thread->question(0);
    ASSERT_TRUE(named);
    EXPECT_FALSE(named->subjectLine());
    EXPECT_TRUE(named->findChild<QLabel*>("questionText")->text().contains("<img"));
    auto* cited = qobject_cast<AnswerView*>(thread->rows().at(1));
    ASSERT_TRUE(cited);
    ASSERT_EQ(cited->sourcePills().size(), 2);
    // Read from the top, the rating leaves the thread where it is.
    QScrollBar* bar = thread->scroller()->verticalScrollBar();
    bar->setValue(0);
    service.on("POST", "/api/ask/rate", standin::Reply::json(200, R"({"ok":true})"));
    QTest::mouseClick(action(cited, "Good answer"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return cited->shareAsk() != nullptr; }));
    ASSERT_TRUE(settled([&] { return std::pair(bar->value(), bar->maximum()); }));
    EXPECT_EQ(bar->value(), 0);
    // Room for the exchange and the request above the docked card.
    const int before = thread->scroller()->viewport()->height();
    window->resize(1100, 960);
    ASSERT_TRUE(spinUntil([&] { return thread->scroller()->viewport()->height() > before + 150; }))
        << before << " " << thread->scroller()->viewport()->height();
    thread->scroller()->ensureWidgetVisible(cited->shareAsk(), 0, 24);
    QTest::qWait(400); // the request has faded in
    both("subject-sources-share");
}

// A card without fields shows its title and warning with nothing to review. Confirmed, and the next question
// asked before the reply, its view leaves the dock; the answer shows the card waiting, then settled with
// Undo when the reply comes.
TEST_F(ChatDisplay, AFieldlessCardSettlesAfterTheNextQuestion) {
    const JSON msgs = JSON::array(
        {JSON::object({{"role", "u"}, {"text", "I sent the email to the pilot teams."}}),
         JSON::object({{"role", "m"},
                       {"text", ""},
                       {"card", JSON::object({{"id", "k8"},
                                              {"verb", "complete_task"},
                                              {"title", "Tick off: Email the pilot teams"},
                                              {"confirm", "Tick off"},
                                              {"warnings", JSON::array({"Ana shares this task."})},
                                              {"state", "open"}})}})});
    openChat("c8", "Pilot", msgs);
    ChatScreen* chat = screen();
    ASSERT_TRUE(chat);
    ChatThread* thread = chat->thread();
    ASSERT_TRUE(spinUntil([&] { return thread->dockedCard() && thread->dockedCard()->isVisible(); }, 10000));
    ActionCard* card = thread->dockedCard();
    for (MButton* button : card->findChildren<MButton*>())
        EXPECT_NE(button->text(), "Review");
    both("card-no-fields");

    HeldReply decision(
        standin::Reply::json(200, R"({"text":"Ticked off: Email the pilot teams","undo_id":"u8"})"));
    service.on("POST", "/api/ask/card", decision.handler());
    service.on("POST", "/api/ask",
               standin::Reply::events({R"({"done":true,"text":"Noted. Anything else?"})"}));
    QTest::mouseClick(card->confirmButton(), Qt::LeftButton);
    MessageField* field = thread->composer()->messageField();
    field->setFocus();
    QTest::keyClicks(field, "What is next?");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(spinUntil(
        [&] { return chat->conversation().messages().size() == 4 && !chat->conversation().busy(); }));
    const auto cardOfAnswer = [&]() -> ActionCard* {
        for (AnswerView* answer : thread->findChildren<AnswerView*>())
            if (answer->message().index == 1 && answer->card() && answer->isVisible())
                return answer->card();
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return cardOfAnswer() && cardOfAnswer()->isVisible(); }));
    EXPECT_FALSE(thread->dockedCard());
    EXPECT_EQ(cardOfAnswer()->busy(), "confirm");
    both("card-waiting-after-next-question");

    decision.release();
    ASSERT_TRUE(spinUntil([&] { return cardOfAnswer() && cardOfAnswer()->state() == "done"; }));
    ASSERT_TRUE(cardOfAnswer()->undoButton());
    EXPECT_EQ(service.count("POST", "/api/ask/card"), 1);
    both("card-done-after-next-question");
}

// A refused rating says so where the user is; a keep still on its way when the user leaves the chat lands,
// and says so, on the place they went to.
TEST_F(ChatDisplay, ARefusedRatingSaysSoAndAKeepLandsAfterTheChatIsLeft) {
    const JSON msgs = JSON::array({JSON::object({{"role", "u"}, {"text", "Where are we on the beta?"}}),
                                   JSON::object({{"role", "m"}, {"text", "The beta ships on Friday."}})});
    openChat("c1", "Beta", msgs);
    QPointer<ChatScreen> chat = screen();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(spinUntil([&] { return chat->thread()->lastAnswer() != nullptr; }, 10000));
    AnswerView* answer = chat->thread()->lastAnswer();

    service.on("POST", "/api/ask/rate", standin::Reply::json(500, R"({"error":"Ratings are resting."})"));
    QTest::mouseClick(action(answer, "Good answer"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] {
        return hasToast("Your rating of the answer wasn't saved. Ratings are resting.");
    })) << toastTexts().toStdString();
    clearToasts();

    service.on("POST", "/api/ask/keep", delayed(200, R"({"ok":true,"memory":{"id":"n7"}})", 800));
    QTest::mouseClick(action(answer, "Keep in the Brain"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return service.count("POST", "/api/ask/keep") == 1; }));
    openFromSidebar("Tasks");
    // The event loop deletes the screen the window left (qWaitFor runs those deletions, as the app's loop
    // does).
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.isNull(); }, 5000)) << "the chat screen stays";
    ASSERT_TRUE(spinUntil([&] { return hasToast("Kept in the Brain"); }, 5000)) << toastTexts().toStdString();
    EXPECT_EQ(service.count("POST", "/api/ask/keep"), 1);
}
