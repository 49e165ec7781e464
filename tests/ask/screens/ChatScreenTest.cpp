// The chat screen's parts on the offscreen platform against the stand-in service: the wording and reading
// rules as tables, then the faults it must not have: one card decision at a time, a refused or failed
// decision, a link removal that failed, a save without a link, a cancelled chat load, Share before the chat
// has an id, and a question that outlives its screen until sign-out; then the looks that can go wrong: the
// thread easing to its end, a question's subject and its growing editor, the source pills, the share
// request's two arrangements, the share form's link and the card's rise.

#include "ask/screens/ChatScreen.h"
#include "ask/composer/Composer.h"
#include "ask/composer/EntryComposer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/AskedQuestions.h"
#include "ask/model/ChatDrafts.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatHome.h"
#include "ask/screens/ChatShareForm.h"
#include "ask/screens/ChatThread.h"
#include "ask/screens/WholeQuestion.h"
#include "ask/views/ActionCard.h"
#include "ask/views/AnswerView.h"
#include "ask/views/CardFieldInput.h"
#include "ask/views/Choices.h"
#include "ask/views/QuestionView.h"
#include "ask/views/ReceiptView.h"
#include "ask/views/ShareAsk.h"
#include "ask/views/SourcePill.h"
#include "client/API.h"
#include "client/TokenStore.h"
#include "design/Appearance.h"
#include "design/ButtonKeys.h"
#include "design/Compact.h"
#include "design/DialogHost.h"
#include "design/EaseHeight.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/MButton.h"
#include "design/Markdown.h"
#include "design/MarkdownView.h"
#include "design/Palette.h"
#include "design/Rise.h"
#include "design/RowSurface.h"
#include "design/SelectField.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"
#include "design/wording/ShareExpiry.h"
#include "session/AppModel.h"
#include "session/Place.h"
#include "shell/ShellFixture.h"
#include "support/HeldReply.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

bool hasToast(AppModel& app, const QString& text) {
    for (const auto& toast : app.toasts().items())
        if (toast.text == text)
            return true;
    return false;
}

// A card read from the service's JSON; these are known to be readable.
Card cardOf(const char* json) {
    const std::optional<Card> card = Card::from(JSON::parse(QByteArray(json)));
    return card ? *card : Card();
}

Card taskCard() {
    return cardOf(R"({"id":"k1","verb":"create_task","title":"Add a task",)"
                  R"("fields":[{"key":"title","label":"Task","value":"Call Ana"},)"
                  R"({"key":"title","label":"Again","value":"ignored"}],"state":"open"})");
}

void setReducedMotion(bool reduced) {
    Appearance::shared().applyPortalSetting(QStringLiteral("org.gnome.desktop.interface"),
                                            QStringLiteral("enable-animations"), QVariant(!reduced));
}

// A stored chat of `turns` questions and answers, long enough to scroll.
std::string longChat(int turns) {
    JSONArray msgs;
    for (int k = 0; k < turns; ++k) {
        msgs.push_back(JSON::object({{"role", "u"}, {"text", QStringLiteral("Question %1").arg(k)}}));
        msgs.push_back(JSON::object(
            {{"role", "m"},
             {"text", QStringLiteral("Answer %1 with a few words to read.\n\nAnd more.").arg(k)}}));
    }
    return JSON::object({{"chat", JSON::object({{"id", "c1"}, {"title", "Long"}, {"msgs", JSON(msgs)}})}})
        .encoded()
        .toStdString();
}

Card chooserCard() {
    return cardOf(
        R"({"id":"k2","verb":"complete_task","title":"Tick off a task","fields":[{"key":"task_id",)"
        R"("label":"Task","edit":"select","value":"t1","choices":[{"v":"t1","t":"Email"},{"v":"t2","t":"Pricing"}]}],)"
        R"("state":"open"})");
}

} // namespace

TEST(ChatWording, ReadingRules) {
    const std::vector<std::pair<QString, QString>> live = {
        {"Sure.\n\nChoices: A | B", "Sure."},
        {"Sure.\n**CHOICES**: A", "Sure."},
        {"Sure.\nchoices: A\nmore text", "Sure.\nchoices: A\nmore text"},
        {"\n\nChoices: A", ""},
        {"No quick replies here", "No quick replies here"},
    };
    for (const auto& [text, expected] : live)
        EXPECT_EQ(ChatThread::withoutTrailingChoices(text), expected) << text.toStdString();

    EXPECT_EQ(AnswerView::thoughtText(0.04), "0.0 s");
    EXPECT_EQ(AnswerView::thoughtText(4.24), "4.2 s");
    EXPECT_EQ(AnswerView::thoughtText(9.96), "10.0 s");
    EXPECT_EQ(AnswerView::thoughtText(10.5), "11 s");
    EXPECT_EQ(AnswerView::thoughtText(0), "");
    EXPECT_EQ(AnswerView::thoughtText(std::nullopt), "");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(AnswerView::backText(std::nullopt, now), "Back soon");
    EXPECT_EQ(AnswerView::backText(now.addSecs(-5), now), "Back soon");
    EXPECT_TRUE(AnswerView::backText(now.addSecs(3600), now).startsWith("Back at "));
    EXPECT_FALSE(AnswerView::backText(now.addDays(3), now).startsWith("Back at "));

    const QStringList known{"me", "studio"};
    const QColor brand(0, 0x67, 0xff);
    EXPECT_TRUE(QuestionView::highlighted("/ME, please", known, brand).contains(">/me</span>"));
    for (const char* plain : {"a/me", "/me/x", "/me- x", "/other"})
        EXPECT_FALSE(QuestionView::highlighted(plain, known, brand).contains("<span")) << plain;
    EXPECT_EQ(QuestionView::highlighted("<b>x</b>", known, brand), "&lt;b&gt;x&lt;/b&gt;");
    // The label reads the question as typed: repeated spaces, leading blanks and tags stay as they are.
    for (const QString& typed : {QStringLiteral("a   b"), QStringLiteral("  two\n    lines  "),
                                 QStringLiteral("<b>x</b>  &amp; /me  y")}) {
        QTextDocument shown;
        shown.setHtml(QuestionView::shownText(typed, known, brand));
        EXPECT_EQ(shown.toPlainText().replace(QChar::LineSeparator, u'\n'), typed) << typed.toStdString();
    }

    EXPECT_EQ(shareExpiryChoices(false, std::nullopt).front().label, "Never");
    EXPECT_EQ(shareExpiryChoices(true, std::nullopt).front().label, "As it is (never)");
    EXPECT_TRUE(shareExpiryChoices(true, QDateTime::fromString("2026-03-05T10:00:00Z", Qt::ISODate))
                    .front()
                    .label.startsWith("As it is (5 Mar"));
    EXPECT_EQ(shareExpiryChoices(false, std::nullopt).size(), 6);

    // Only a load that answered says there is no link; a failed load never turns "keep" into "never".
    EXPECT_EQ(ChatShareForm::saveBody("private", "keep", JSON(), true)["expires"], JSON("never"));
    EXPECT_EQ(ChatShareForm::saveBody("private", "keep", JSON(), false)["expires"], JSON("keep"));
    EXPECT_EQ(ChatShareForm::saveBody("public", "7", JSON(), true)["expires"], JSON("7"));
    EXPECT_EQ(ChatShareForm::saveBody("public", "keep", JSON::object({{"url", "u"}}), true)["expires"],
              JSON("keep"));
}

// Quick replies are numbered from 1 in order and hand over the text of the row picked, even a repeated
// one; a row shows no fill of its own until it is under the pointer or pressed, and keeps it while pressed
// after the pointer left.
TEST(ChatChoices, NumberRowsAndLightOnlyWhenPressedOrHovered) {
    QStringList picked;
    Choices choices({"Draft the email", "Make a task", "Draft the email"},
                    [&](const QString& text) { picked << text; });
    choices.resize(400, choices.sizeHint().height());
    choices.show();
    ASSERT_EQ(choices.rows().size(), 3);
    QTest::mouseClick(choices.rows()[2], Qt::LeftButton);
    EXPECT_EQ(picked, QStringList{"Draft the email"});
    Choices one({"Yes"}, nullptr);
    EXPECT_EQ(one.rows().size(), 1);
    QTest::mouseClick(one.rows()[0], Qt::LeftButton); // no handler: nothing happens

    // The list rises into place when it first shows; the look is read once it stands.
    ASSERT_TRUE(test::spinUntil([&] { return !Rise::apply(&choices)->isRunning(); }));
    RowSurface* row = choices.rows()[1];
    // Between the number and the text, where the row paints only its surface.
    const QPoint probe = row->mapTo(&choices, QPoint(30, 3));
    const auto shade = [&] { return choices.grab().toImage().pixelColor(probe); };
    const QColor fill = Palette::fill.on(&choices);
    const QColor surface = Palette::surface.on(&choices);
    ASSERT_NE(fill, surface);
    EXPECT_FALSE(row->isLit());
    EXPECT_EQ(shade(), fill) << "an idle row lets the list's fill show through";
    row->setDown(true);
    EXPECT_TRUE(row->isLit());
    EXPECT_EQ(shade(), surface.toRgb()) << "a pressed row keeps its surface with the pointer away";
    row->setDown(false);
}

class ChatScreenTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        signInAs();
        service.on("GET", "/api/home", standin::Reply::json(200, R"({"chips":[]})"));
        service.on("GET", "/api/limits", standin::Reply::json(200, R"({"rows":[]})"));
    }

    // The screen of a stored chat, shown in `window`, which owns it.
    ChatScreen* showChat(QWidget& window, const QString& id) {
        auto* layout = new QVBoxLayout(&window);
        auto* screen = new ChatScreen(*model, id, {});
        layout->addWidget(screen);
        window.resize(1000, 700);
        window.show();
        return screen;
    }
};

TEST_F(ChatScreenTest, ACardSendsOneDecisionAtATime) {
    QStringList settled;
    ActionCard card(*model, taskCard(), "c/9",
                    [&](const QString& state, const QString& receipt, const QString& undo) {
                        settled << state + "|" + receipt + "|" + undo;
                    });
    EXPECT_EQ(card.values().value("title"), "Call Ana");

    service.on("POST", "/api/ask/card", delayed(200, R"({"text":"Task added","undo_id":"u/1"})", 300));
    card.act("confirm");
    card.act("cancel");
    card.act("confirm");
    EXPECT_FALSE(card.cancelButton()->isEnabled());
    EXPECT_EQ(card.busy(), "confirm");
    ASSERT_TRUE(spinUntil([&] { return card.state() == "done"; }));
    EXPECT_EQ(service.count("POST", "/api/ask/card"), 1);
    const JSON body = JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/ask/card")->body));
    EXPECT_EQ(body["chat"], JSON("c/9"));
    EXPECT_EQ(body["payload"]["title"], JSON("Call Ana"));
    EXPECT_EQ(settled, QStringList{"done|Task added|u/1"});

    service.on("POST", "/api/undo/:id", standin::Reply::json(200, "{}"));
    card.undo();
    ASSERT_TRUE(spinUntil([&] { return card.state() == "undone"; }));
    EXPECT_EQ(service.last("POST", "/api/undo/:id")->path, "/api/undo/u%2F1");
    EXPECT_EQ(settled.last(), "undone|Undone|");
}

TEST_F(ChatScreenTest, AStreamedAnswerFarBehindItsEndCatchesUpAFrameAtATime) {
    // An answer that came much faster than it was drawn ends with most of it still to lay out: the view it
    // streamed in takes the rest a frame's worth at a time instead of holding the window for all of it.
    QString text;
    while (text.size() < 5 * MarkdownView::frameChars)
        text += QStringLiteral("A paragraph of the answer with **bold** words.\n\n- an item\n- another\n\n");
    auto* streamed = new MarkdownView(text.left(100));
    Message message;
    message.role = QStringLiteral("m");
    message.text = text;
    Conversation conversation;
    AnswerView view(*model, conversation, message, true, false, {}, nullptr, streamed);
    ASSERT_EQ(view.text(), streamed);
    EXPECT_EQ(view.text()->text(), text.left(100 + MarkdownView::frameChars));
    ASSERT_TRUE(spinUntil([&] { return view.text()->text() == text; }));
    EXPECT_EQ(view.text()->blocks(), Markdown::parse(text));
}

TEST_F(ChatScreenTest, ARefusedDecisionSettlesOffAndAFailedOneStaysOpen) {
    QStringList settled;
    ActionCard card(*model, taskCard(), "c9",
                    [&](const QString& state, const QString&, const QString&) { settled << state; });
    service.on("POST", "/api/ask/card", standin::Reply::json(500, R"({"error":"Try again later."})"));
    card.act("confirm");
    ASSERT_TRUE(spinUntil([&] { return card.busy().isEmpty(); }));
    EXPECT_EQ(card.state(), "open");
    EXPECT_TRUE(settled.isEmpty());
    EXPECT_TRUE(card.confirmButton()->isEnabled());
    EXPECT_TRUE(card.cancelButton()->isEnabled());
    EXPECT_TRUE(hasToast(*model, "The action wasn't done. Try again later."));

    service.on("POST", "/api/ask/card", standin::Reply::json(409, R"({"error":"Already done."})"));
    card.act("confirm");
    ASSERT_TRUE(spinUntil([&] { return card.state() == "off"; }));
    EXPECT_EQ(settled, QStringList{"off"});
    EXPECT_EQ(ActionCard::settledText("off", ""), "Cancelled");
}

// A decision outlives its card (the chat left): it is sent, and its failure still reaches the user.
TEST_F(ChatScreenTest, ADecisionLandsAndSpeaksAfterItsCardIsGone) {
    service.on("POST", "/api/ask/card", delayed(500, R"({"error":"Try again later."})", 200));
    auto* card = new ActionCard(*model, taskCard(), "c9", {});
    card->act("confirm");
    delete card;
    ASSERT_TRUE(spinUntil([&] { return hasToast(*model, "The action wasn't done. Try again later."); }));
    EXPECT_EQ(service.count("POST", "/api/ask/card"), 1);
}

// The user's changes outlive the chat screen: a rating, a keep and a card decision made just before the chat
// is left all reach the service, and the one the service refuses still says why wherever the user is.
TEST_F(ChatScreenTest, TheUsersChangesLandAfterTheChatIsLeft) {
    service.on("GET", "/api/chats/:id",
               standin::Reply::json(
                   200,
                   R"({"chat":{"id":"b","title":"B","msgs":[{"role":"u","text":"q0"},)"
                   R"({"role":"m","text":"a1"},{"role":"u","text":"add it"},)"
                   R"({"role":"m","text":"","card":{"id":"k1","verb":"create_task","title":"Add a task",)"
                   R"("fields":[{"key":"title","label":"Task","value":"Call Ana"}],"state":"open"}}]}})"));
    service.on("POST", "/api/ask/rate", delayed(200, R"({"ok":true})", 300));
    service.on("POST", "/api/ask/keep", delayed(500, R"({"error":"Brain is full."})", 300));
    service.on("POST", "/api/ask/card", delayed(200, R"({"text":"Task added"})", 300));
    QWidget window;
    ChatScreen* screen = showChat(window, QStringLiteral("b"));
    ASSERT_TRUE(spinUntil([&] { return screen->findChildren<AnswerView*>().size() == 2; }));
    AnswerView* answer = screen->findChildren<AnswerView*>()[0];
    ASSERT_EQ(answer->message().text, "a1");
    ActionCard* card = screen->findChild<ActionCard*>();
    ASSERT_TRUE(card);

    answer->rate(1);
    answer->keep();
    card->act("confirm");
    delete screen;

    ASSERT_TRUE(spinUntil([&] {
        return service.count("POST", "/api/ask/rate") == 1 && service.count("POST", "/api/ask/keep") == 1 &&
               service.count("POST", "/api/ask/card") == 1;
    }));
    ASSERT_TRUE(
        spinUntil([&] { return hasToast(*model, "The answer wasn't kept in the Brain. Brain is full."); }));
    const JSON decision = JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/ask/card")->body));
    EXPECT_EQ(decision["chat"], JSON("b"));
    EXPECT_EQ(decision["action"], JSON("confirm"));
    const JSON rating = JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/ask/rate")->body));
    EXPECT_EQ(rating["rating"], JSON(1));
}

// A receipt just made fades in under the home's composer (at once with reduced motion); one that changes
// state or is retried shows in place.
TEST_F(ChatScreenTest, ANewReceiptFadesIn) {
    service.on("POST", "/api/brain", delayed(500, R"({"error":"Brain is full."})", 400));
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        setReducedMotion(reduced);
        ChatScreen screen(*model, std::nullopt, {});
        screen.resize(1000, 700);
        screen.show();
        const auto shown = [&]() -> ReceiptView* {
            for (ReceiptView* view : screen.home()->findChildren<ReceiptView*>())
                if (view->isVisible())
                    return view;
            return nullptr;
        };
        Keeping& keeping = screen.conversation().keeping();
        // A view put in a layout shows as the events turn.
        keeping.keep("note", JSON::object({{"kind", "note"}}), 0);
        ASSERT_TRUE(spinUntil([&] { return shown(); }));
        EXPECT_EQ(shown()->graphicsEffect() != nullptr, !reduced);
        ASSERT_TRUE(spinUntil([&] { return keeping.receipts()[0].state == "failed" && shown(); }));
        EXPECT_EQ(shown()->graphicsEffect(), nullptr);
        const Keeping::Receipt failed = keeping.receipts()[0];
        keeping.keep(failed.kind, failed.body, failed.at, failed.id);
        ASSERT_TRUE(spinUntil([&] { return shown(); }));
        EXPECT_EQ(shown()->graphicsEffect(), nullptr);
        ASSERT_TRUE(spinUntil([&] { return keeping.receipts()[0].state == "failed"; }));
    }
    setReducedMotion(false);
}

// The wide home's column takes 0.88 of the visible height, at least 560 points, from the top of the view: a
// short window scrolls it. It rises in as it comes on screen.
TEST_F(ChatScreenTest, TheWideHomeColumnKeepsItsShareOfTheHeight) {
    EXPECT_EQ(ChatHome::columnHeight(1000), 880);
    EXPECT_EQ(ChatHome::columnHeight(500), 560);
    ChatScreen screen(*model, std::nullopt, {});
    screen.resize(1000, 1100);
    screen.show();
    ChatHome* home = screen.home();
    ASSERT_FALSE(home->isCompact());
    EXPECT_TRUE(Rise::apply(home->scroller())->isRunning());
    for (const int height : {1100, 500}) {
        SCOPED_TRACE(height);
        screen.resize(1000, height);
        QWidget* viewport = home->scroller()->viewport();
        ASSERT_TRUE(spinUntil([&] {
            return viewport->height() > 0 &&
                   home->column()->height() == ChatHome::columnHeight(viewport->height());
        }));
        EXPECT_EQ(home->column()->y(), 0);
        EXPECT_EQ(home->scroller()->verticalScrollBar()->maximum() > 0, height == 500);
    }
}

// The docked card is confirmed and the next question asked before the reply: the card's view goes with the
// dock, the card shown on its answer meanwhile waits for the same reply and sends nothing more, and the
// decision lands on the answer, which shows Done and offers Undo, never the open card again.
TEST_F(ChatScreenTest, ADecisionLandsOnItsAnswerAfterTheNextQuestion) {
    service.on("GET", "/api/chats/:id",
               standin::Reply::json(
                   200,
                   R"({"chat":{"id":"b","title":"B","msgs":[{"role":"u","text":"add it"},)"
                   R"({"role":"m","text":"","card":{"id":"k1","verb":"create_task","title":"Add a task",)"
                   R"("fields":[{"key":"title","label":"Task","value":"Call Ana"}],"state":"open"}}]}})"));
    HeldReply decision(standin::Reply::json(200, R"({"text":"Task added","undo_id":"u1"})"));
    service.on("POST", "/api/ask/card", decision.handler());
    service.on("POST", "/api/ask", standin::Reply::events({R"({"done":1,"text":"Sure."})"}));
    QWidget window;
    ChatScreen* screen = showChat(window, QStringLiteral("b"));
    ChatThread* thread = screen->thread();
    ASSERT_TRUE(spinUntil([&] { return thread->dockedCard() != nullptr; }));
    QPointer<ActionCard> docked = thread->dockedCard();
    ASSERT_TRUE(spinUntil([&] { return docked->isVisible(); }));
    QTest::mouseClick(docked->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(docked->busy(), "confirm");

    Conversation& conversation = screen->conversation();
    conversation.send(QStringLiteral("And the next one?"));
    ASSERT_TRUE(spinUntil([&] { return !conversation.busy() && conversation.messages().size() == 4; }));
    const auto cardOfAnswer = [&]() -> ActionCard* {
        for (AnswerView* answer : screen->findChildren<AnswerView*>())
            if (answer->message().index == 1 && answer->card() && answer->isVisible())
                return answer->card();
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return !thread->dockedCard(); }));
    EXPECT_TRUE(!docked || !docked->isVisible());
    ASSERT_TRUE(spinUntil([&] { return cardOfAnswer(); }));
    ActionCard* waiting = cardOfAnswer();
    EXPECT_EQ(waiting->state(), "open");
    EXPECT_EQ(waiting->busy(), "confirm");
    EXPECT_FALSE(waiting->cancelButton()->isEnabled());
    waiting->act("confirm");
    waiting->act("cancel");

    decision.release();
    ASSERT_TRUE(spinUntil([&] { return cardOfAnswer() && cardOfAnswer()->state() == "done"; }));
    EXPECT_EQ(cardOfAnswer()->receipt(), "Task added");
    EXPECT_TRUE(cardOfAnswer()->undoButton());
    EXPECT_TRUE(cardOfAnswer()->busy().isEmpty());
    const Card& stored = *conversation.messages()[1].card;
    EXPECT_EQ(stored.state, "done");
    EXPECT_EQ(stored.receipt, "Task added");
    EXPECT_EQ(stored.undoId, "u1");
    EXPECT_EQ(service.count("POST", "/api/ask/card"), 1);
    EXPECT_FALSE(hasToast(*model, "Cancelled"));
}

// A card without fields has nothing to review: no Review, no summary line, and Confirm sends an empty
// payload. Each kind of card that comes without fields.
TEST_F(ChatScreenTest, ACardWithoutFieldsOffersNoReview) {
    service.on("POST", "/api/ask/card", standin::Reply::json(200, R"({"text":"Done"})"));
    int sent = 0;
    for (const char* verb :
         {"complete_task", "pause_routine", "resume_routine", "delete_routine", "move_event"}) {
        SCOPED_TRACE(verb);
        const std::string json = std::string(R"({"id":"f-)") + verb + R"(","verb":")" + verb +
                                 R"(","title":"Do it","warnings":["It cannot be undone."],"state":"open"})";
        ActionCard card(*model, cardOf(json.c_str()), "c1", {});
        card.resize(500, 300);
        card.show();
        for (MButton* button : card.findChildren<MButton*>())
            EXPECT_NE(button->text(), "Review");
        EXPECT_FALSE(card.findChild<CardFieldInput*>());
        int lines = 0;
        for (TokenLabel* label : card.findChildren<TokenLabel*>())
            lines += label->isVisible() ? 1 : 0;
        EXPECT_EQ(lines, 2) << "the title and the warning";
        card.act("confirm");
        ASSERT_TRUE(spinUntil([&] { return card.state() == "done"; }));
        ASSERT_EQ(service.count("POST", "/api/ask/card"), ++sent);
        const JSON body = JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/ask/card")->body));
        EXPECT_EQ(body["payload"], JSON::object({}));
    }
}

// A field's value longer than a card shows: the summary and the editors show its beginning, an editor of
// text does not take edits to it, and Confirm sends it back whole.
TEST_F(ChatScreenTest, AValueLongerThanShownGoesBackWhole) {
    const QString line = QString(Card::shownLength + 2000, u'l');
    const QString note = QString(Card::shownLength - 1, u'n') + QString::fromUtf8("😀") + QString(100, u'n');
    const std::optional<Card> read = Card::from(JSON::object(
        {{"id", "k9"},
         {"verb", "create_memory"},
         {"title", "Keep this"},
         {"fields",
          JSON::array(
              {JSON::object({{"key", "title"}, {"label", "Title"}, {"value", line}}),
               JSON::object({{"key", "note"}, {"label", "Note"}, {"edit", "textarea"}, {"value", note}}),
               JSON::object({{"key", "short"}, {"label", "Short"}, {"value", "kept"}})})}}));
    ASSERT_TRUE(read);
    ActionCard card(*model, *read, "c1", {});
    card.resize(500, 300);
    card.show();
    bool summarised = false;
    for (TokenLabel* label : card.findChildren<TokenLabel*>())
        if (label->text().startsWith(QStringLiteral("lll")))
            summarised = label->text() == line.left(Card::shownLength) + QStringLiteral(" · kept");
    EXPECT_TRUE(summarised) << "the summary shows the beginning";
    const QList<CardFieldInput*> inputs = card.findChildren<CardFieldInput*>();
    ASSERT_EQ(inputs.size(), 3);
    ASSERT_TRUE(inputs[0]->lineEdit());
    EXPECT_EQ(inputs[0]->lineEdit()->text(), line.left(Card::shownLength));
    EXPECT_TRUE(inputs[0]->lineEdit()->isReadOnly());
    auto* area = inputs[1]->control()->findChild<QTextEdit*>();
    ASSERT_TRUE(area);
    EXPECT_EQ(area->toPlainText(), note.left(Card::shownLength - 1)) << "no half of a pair";
    EXPECT_TRUE(area->isReadOnly());
    EXPECT_FALSE(inputs[2]->lineEdit()->isReadOnly());

    service.on("POST", "/api/ask/card", standin::Reply::json(200, R"({"text":"Kept"})"));
    card.act("confirm");
    ASSERT_TRUE(spinUntil([&] { return card.state() == "done"; }));
    const JSON body = JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/ask/card")->body));
    EXPECT_EQ(body["payload"]["title"], JSON(line));
    EXPECT_EQ(body["payload"]["note"], JSON(note));
    EXPECT_EQ(body["payload"]["short"], JSON("kept"));
}

TEST_F(ChatScreenTest, TheShareFormNeverReportsAFailureAsSuccess) {
    service.on(
        "GET", "/api/chats/:id/share",
        standin::Reply::json(200, R"({"share":{"url":"https://x.example/s/1","visibility":"public"}})"));
    int closed = 0;
    ChatShareForm form(*model, "c9", [&] { ++closed; });
    ASSERT_TRUE(spinUntil([&] { return form.isLoaded(); }));
    EXPECT_EQ(form.linkText(), "https://x.example/s/1");
    EXPECT_EQ(form.visibilityField()->value().toString(), "public");

    // A removal that failed keeps the form, and says so.
    service.on("DELETE", "/api/chats/:id/share",
               standin::Reply::json(500, R"({"error":"Could not remove."})"));
    form.remove();
    ASSERT_TRUE(spinUntil([&] { return !form.isBusy(); }));
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(hasToast(*model, "Link removed"));
    EXPECT_TRUE(hasToast(*model, "The chat's link wasn't removed. Could not remove."));

    // A save whose reply holds no link leaves the clipboard alone.
    QGuiApplication::clipboard()->setText("before");
    service.on("POST", "/api/chats/:id/share",
               standin::Reply::json(200, R"({"share":{"visibility":"public"}})"));
    form.save();
    ASSERT_TRUE(
        spinUntil([&] { return service.count("POST", "/api/chats/:id/share") == 1 && !form.isBusy(); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_FALSE(hasToast(*model, "Link copied"));

    service.on("DELETE", "/api/chats/:id/share", standin::Reply::json(200, "{}"));
    form.remove();
    ASSERT_TRUE(spinUntil([&] { return closed == 1; }));
    EXPECT_TRUE(hasToast(*model, "Link removed"));
}

TEST_F(ChatScreenTest, ACancelledLoadNeitherComplainsNorOverridesTheNextPick) {
    service.on("GET", "/api/chats/:id", [](const standin::Recorded& request) {
        if (request.path == "/api/chats/slow") {
            standin::Reply reply = standin::Reply::json(404, R"({"error":"Not found"})");
            reply.delayMs = 400;
            return reply;
        }
        return standin::Reply::json(200,
                                    R"({"chat":{"id":"b","title":"B","msgs":[{"role":"u","text":"hi"}]}})");
    });
    ChatScreen screen(*model, std::nullopt, {});
    EXPECT_FALSE(screen.isSharing());
    screen.setSharing(true);
    EXPECT_FALSE(screen.isSharing()) << "a chat without an id has nothing to share";
    EXPECT_FALSE(screen.thread()->showsShareBar());

    model->setPlace(Place::chat("slow"));
    screen.setChatId(QString("slow"));
    model->setPlace(Place::chat("b"));
    screen.setChatId(QString("b"));
    ASSERT_TRUE(spinUntil([&] { return screen.conversation().id() == std::optional<QString>("b"); }));
    QTest::qWait(700);
    EXPECT_EQ(model->place(), Place::chat("b"));
    EXPECT_FALSE(hasToast(*model, "That chat is gone."));

    // A chat that really is gone says so and goes to a new chat; a user who went to another place, or to
    // another chat on a screen of its own, while it loaded stays there and hears nothing of it.
    for (const Place& elsewhere : {Place::tasks(), Place::chat("b")}) {
        model->setPlace(Place::chat("slow"));
        screen.setChatId(QString("slow"));
        model->setPlace(elsewhere);
        QTest::qWait(700);
        EXPECT_EQ(model->place(), elsewhere);
        EXPECT_FALSE(hasToast(*model, "That chat is gone."));
    }
    screen.setChatId(QString("b"));
    ASSERT_TRUE(spinUntil([&] { return screen.conversation().id() == std::optional<QString>("b"); }));
    model->setPlace(Place::chat("slow"));
    screen.setChatId(QString("slow"));
    ASSERT_TRUE(spinUntil([&] { return hasToast(*model, "That chat is gone."); }));
    EXPECT_EQ(model->place(), Place::chat());

    // A busy service does not make the chat gone: the toast gives the reason and takes the user back to it.
    service.on("GET", "/api/chats/:id", standin::Reply::json(503, R"({"error":"The service is busy."})"));
    model->setPlace(Place::chat("b2"));
    screen.setChatId(QString("b2"));
    const auto busySaid = [&]() -> const Toasts::Toast* {
        for (const auto& toast : model->toasts().items())
            if (toast.text.startsWith("That chat did not open.") && toast.text.contains("busy"))
                return &toast;
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return busySaid() != nullptr; }));
    EXPECT_EQ(model->place(), Place::chat());
    ASSERT_EQ(busySaid()->action, std::optional<QString>("Try again"));
    busySaid()->run();
    EXPECT_EQ(model->place(), Place::chat("b2"));
}

// While a picked chat loads, the screen is that chat's: none of the last chat's thread shows, nothing is
// asked in it, and the question sent from the box goes to the picked chat once it has loaded.
TEST_F(ChatScreenTest, AQuestionSentWhileAChatLoadsGoesToThatChat) {
    service.on("POST", "/api/ask",
               standin::Reply::events({R"({"done":1,"text":"Three things.","chat":{"id":"slow"}})"}));
    HeldReply slow(standin::Reply::json(
        200, R"({"chat":{"id":"slow","title":"Slow","msgs":[{"role":"u","text":"Other"}]}})"));
    service.on("GET", "/api/chats/:id", [hold = slow.handler()](const standin::Recorded& request) {
        if (request.path != "/api/chats/slow")
            return standin::Reply::json(
                200, R"({"chat":{"id":"a","title":"A","msgs":[{"role":"u","text":"What is due?"},)"
                     R"({"role":"m","text":"Two things."}]}})");
        return hold(request);
    });
    model->setPlace(Place::chat("a"));
    QWidget window;
    ChatScreen* screen = showChat(window, QStringLiteral("a"));
    Conversation& chat = screen->conversation();
    ASSERT_TRUE(spinUntil([&] { return chat.messages().size() == 2; }));

    model->setPlace(Place::chat("slow"));
    screen->setChatId(QStringLiteral("slow"));
    ASSERT_TRUE(spinUntil([&] { return chat.opening(); }));
    EXPECT_EQ(chat.id(), std::optional<QString>("slow"));
    EXPECT_TRUE(chat.messages().isEmpty()) << "the last chat's thread shows under the picked one";
    chat.regenerate(1, QString());
    screen->composer()->control().setText(QStringLiteral("And tomorrow?"));
    screen->composer()->send();
    EXPECT_EQ(service.count("POST", "/api/ask"), 0);
    // Held for the chat: the words leave the box as a sent question's do.
    EXPECT_EQ(screen->composer()->field().text, "");
    slow.release();
    ASSERT_TRUE(spinUntil([&] {
        return !chat.busy() && chat.messages().size() == 3 && chat.messages().last().text == "Three things.";
    }));
    EXPECT_EQ(chat.messages().at(1).text, "And tomorrow?");
    EXPECT_EQ(service.count("POST", "/api/ask"), 1);
    const JSON body = JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/ask")->body));
    EXPECT_EQ(body["chat"].text(), "slow");
    EXPECT_EQ(model->place(), Place::chat("slow"));
    EXPECT_FALSE(hasToast(*model, "That chat is gone."));
}

// The layout switch rebuilds the home: the new one keeps what was typed, the open note with its text and
// the focus where it stood.
TEST_F(ChatScreenTest, ARebuiltHomeKeepsTheDraftTheOpenNoteAndTheFocus) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* screen = new ChatScreen(*model, std::nullopt, {});
    layout->addWidget(screen);
    window.resize(1000, 700);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(spinUntil([&] { return screen->home()->isVisible(); }));
    EXPECT_FALSE(screen->home()->isCompact());
    Composer* composer = screen->home()->composer();
    composer->control().setText(QStringLiteral("What did Ana say"));
    ASSERT_TRUE(spinUntil([&] { return composer->messageField()->hasFocus(); }));

    const auto flip = [&](bool compact) {
        setCompact(screen, compact);
        window.resize(window.width() + 10, 700);
        return spinUntil(
            [&] { return screen->home()->isCompact() == compact && screen->home()->isVisible(); });
    };
    ASSERT_TRUE(flip(true));
    EXPECT_EQ(screen->home()->composer()->field().text, "What did Ana say");
    EXPECT_TRUE(screen->home()->composer()->messageField()->hasFocus());

    screen->home()->composer()->runAddItem(QStringLiteral("Add a note"));
    EntryComposer* note = screen->home()->composer()->entryComposer();
    ASSERT_TRUE(note);
    ASSERT_TRUE(spinUntil([&] { return note->textField()->isVisible(); }));
    note->textField()->setFocus();
    note->textField()->setPlainText(QStringLiteral("Bring the budget sheet"));
    ASSERT_TRUE(spinUntil([&] { return note->textField()->hasFocus(); }));
    ASSERT_TRUE(flip(false));
    ASSERT_EQ(screen->home()->composer()->entryComposer(), note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->textField()->toPlainText(), "Bring the budget sheet");
    EXPECT_TRUE(note->textField()->hasFocus());
    EXPECT_EQ(screen->home()->composer()->field().text, "What did Ana say");
    setCompact(screen, false);
}

// Return presses the card's focused button: Cancel cancels, Review opens the fields and Confirm confirms;
// in one of its one-line fields Return confirms.
TEST_F(ChatScreenTest, ReturnPressesTheCardsFocusedButton) {
    // The app's buttons take Return as Space.
    ButtonKeys::install();
    service.on("POST", "/api/ask/card", standin::Reply::json(200, R"({"text":"Task added"})"));
    struct Case {
        const char* what;
        std::function<QWidget*(ActionCard&)> focus;
        const char* sent; // the decision posted, "" for none
        bool review;      // the fields show after the key (a confirmed card fades them out)
    };
    const auto named = [](ActionCard& card, const QString& text) -> QWidget* {
        for (MButton* button : card.findChildren<MButton*>())
            if (button->text() == text && button->isVisible())
                return button;
        return nullptr;
    };
    const std::vector<Case> cases = {
        {"cancel", [](ActionCard& card) -> QWidget* { return card.cancelButton(); }, "cancel", false},
        {"review", [&](ActionCard& card) { return named(card, "Review"); }, "", true},
        {"confirm", [](ActionCard& card) -> QWidget* { return card.confirmButton(); }, "confirm", false},
        {"a field",
         [&](ActionCard& card) -> QWidget* {
             QTest::mouseClick(named(card, "Review"), Qt::LeftButton);
             QLineEdit* line = nullptr;
             spinUntil([&] {
                 for (QLineEdit* edit : card.findChildren<QLineEdit*>())
                     if (edit->isVisible())
                         line = edit;
                 return line != nullptr;
             });
             return line;
         },
         "confirm", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service.clearLog();
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* card = new ActionCard(*model, taskCard(), "c1", {});
        layout->addWidget(card);
        window.resize(600, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(spinUntil([&] { return card->confirmButton() && card->confirmButton()->isVisible(); }));
        QWidget* target = c.focus(*card);
        ASSERT_TRUE(target);
        target->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([&] { return target->hasFocus(); }));
        QTest::keyClick(target, Qt::Key_Return);
        if (*c.sent) {
            ASSERT_TRUE(spinUntil([&] { return service.count("POST", "/api/ask/card") == 1; }));
            const JSON body =
                JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/ask/card")->body));
            EXPECT_EQ(body["action"], JSON(QString::fromLatin1(c.sent)));
        } else {
            EXPECT_FALSE(spinUntil([&] { return service.count("POST", "/api/ask/card") > 0; }, 500));
            EXPECT_EQ(card->state(), "open");
        }
        // A settled card lets its fields go.
        const QPointer<CardFieldInput> field = card->findChild<CardFieldInput*>();
        if (c.review) {
            EXPECT_TRUE(spinUntil([&] { return field && field->isVisible(); }));
        } else if (!*c.sent) {
            EXPECT_TRUE(field && !field->isVisible());
        }
        // The decision has its answer before the next card asks the same: one still under way would take
        // the next one's place.
        EXPECT_TRUE(spinUntil([&] {
            const auto replies = API::sharedSession().findChildren<QNetworkReply*>();
            return std::none_of(replies.begin(), replies.end(),
                                [](QNetworkReply* reply) { return reply->isRunning(); });
        }));
        QTest::qWait(50);
    }
}

// A share command names its chat: only the screen showing that chat opens its Share dialog.
TEST_F(ChatScreenTest, AShareCommandOpensTheDialogOfTheChatItNames) {
    service.on(
        "GET", "/api/chats/:id",
        standin::Reply::json(200, R"({"chat":{"id":"b","title":"B","msgs":[{"role":"u","text":"hi"}]}})"));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* screen = new ChatScreen(*model, QString("b"), {});
    layout->addWidget(screen);
    new DialogHost(&window);
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(spinUntil([&] { return screen->conversation().id() == std::optional<QString>("b"); }));
    model->commands().shareChat("c1");
    EXPECT_FALSE(screen->isSharing()) << "another chat's share";
    model->commands().shareChat("b");
    EXPECT_TRUE(screen->isSharing());
}

// When the answer starts, the thinking row goes at once, so the answer stands where it stood with no hole
// above it, and the row's picture fades out there.
TEST_F(ChatScreenTest, TheThinkingRowFadesOutWhereTheAnswerStarts) {
    standin::Reply answer = standin::Reply::events(
        {R"({"d":"Hello"})", R"({"d":" there"})", R"({"done":true,"text":"Hello there"})"}, 3000);
    answer.delayMs = 400;
    service.on("POST", "/api/ask", answer);
    ChatScreen screen(*model, std::nullopt, {});
    screen.resize(800, 600);
    screen.show();
    screen.conversation().send("Hi");
    ChatThread* thread = screen.thread();
    QWidget* thinking = thread->thinkingRow();
    ASSERT_TRUE(spinUntil([&] { return thinking->isVisible(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRect stood = thinking->geometry();
    ASSERT_TRUE(spinUntil([&] { return thread->showsLive(); }, 10000));
    EXPECT_FALSE(thinking->isVisible());
    QWidget* fading = thinking->parentWidget()->findChild<QWidget*>("fadingOut");
    ASSERT_TRUE(fading);
    EXPECT_EQ(fading->geometry(), stood);
    QWidget* live = thread->findChild<QWidget*>("liveAnswer")->parentWidget();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(live->geometry().top(), stood.top()) << "the answer stands where the row stood";
    QPointer<QWidget> gone(fading);
    EXPECT_TRUE(spinUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return gone.isNull();
        },
        2000));
    screen.conversation().stop();
}

// A new chat's question that the service names while it answers is that chat's: the screen of the chat by
// that id, made after the asking one went, shows it running without a load and takes its end. Sign-out ends
// a question left running and forgets it: no toast, and its chat loads from the service again.
TEST_F(ChatScreenTest, AQuestionIsItsChatsByTheIdTheServiceGaveUntilSignOut) {
    standin::Reply named =
        standin::Reply::events({R"({"chat":{"id":"c7","title":"Plans"}})", R"({"d":"Three "})",
                                R"({"d":"things"})", R"({"done":true,"chat":{"id":"c7","title":"Plans"}})"},
                               400);
    service.on("POST", "/api/ask", named);
    const auto loads = [&] {
        const auto requests = service.requests();
        return std::count_if(requests.begin(), requests.end(),
                             [](const standin::Recorded& r) { return r.path == "/api/chats/c7"; });
    };
    AskedQuestions& asked = AskedQuestions::of(*model);
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* asking = new ChatScreen(*model, std::nullopt, {});
        layout->addWidget(asking);
        window.show();
        asking->conversation().send(QStringLiteral("What is planned?"));
        ASSERT_TRUE(spinUntil([&] { return asked.find(QStringLiteral("c7")); }));
    }
    QWidget window;
    ChatScreen* back = showChat(window, QStringLiteral("c7"));
    Conversation& chat = back->conversation();
    ASSERT_TRUE(spinUntil([&] { return chat.busy() && chat.messages().size() == 1; }));
    EXPECT_EQ(chat.messages().at(0).text, "What is planned?");
    EXPECT_TRUE(chat.hasTask()) << "no Stop";
    EXPECT_TRUE(spinUntil([&] { return chat.live() == QStringLiteral("Three things"); }, 10000))
        << "the answer does not grow in the chat shown";
    ASSERT_TRUE(spinUntil([&] { return !chat.busy(); }, 10000));
    ASSERT_EQ(chat.messages().size(), 2);
    EXPECT_EQ(chat.messages().at(1).text, "Three things");
    EXPECT_EQ(chat.id(), std::optional<QString>("c7"));
    EXPECT_EQ(loads(), 0);

    HeldReply held(standin::Reply::events({R"({"done":true,"text":"Late"})"}));
    service.on("POST", "/api/ask", held.handler());
    service.on("GET", "/api/chats/:id",
               standin::Reply::json(
                   200,
                   R"({"chat":{"id":"c7","title":"Plans","msgs":[{"role":"u","text":"What is planned?"},)"
                   R"({"role":"m","text":"Three things"}]}})"));
    chat.send(QStringLiteral("And after?"));
    ASSERT_TRUE(spinUntil([&] { return asked.find(QStringLiteral("c7")) && chat.hasTask(); }));
    chat.reset();
    model->signOutLocally();
    EXPECT_FALSE(asked.find(QStringLiteral("c7")));
    held.release();
    spinUntil([] { return false; }, 300);
    EXPECT_TRUE(model->toasts().items().isEmpty());
    ASSERT_EQ(await(chat.open(QStringLiteral("c7"))), std::optional(Conversation::Opened::loaded));
    EXPECT_EQ(loads(), 1);
    EXPECT_EQ(chat.messages().size(), 2);
    EXPECT_FALSE(chat.busy());
}

// A new message eases the thread from where the reader is to its end; with less motion asked for, it goes
// there at once.
TEST_F(ChatScreenTest, ANewMessageEasesTheThreadToItsEndOrJumpsWithLessMotion) {
    service.on("GET", "/api/chats/:id", standin::Reply::json(200, longChat(20)));
    service.on("POST", "/api/ask", delayed(200, "{}", 5000));
    for (const bool reduced : {false, true}) {
        setReducedMotion(reduced);
        ChatScreen screen(*model, QString("c1"), {});
        screen.resize(800, 600);
        screen.show();
        ASSERT_TRUE(spinUntil([&] { return screen.conversation().messages().size() == 40; }));
        ChatThread* thread = screen.thread();
        QScrollBar* bar = thread->scroller()->verticalScrollBar();
        ASSERT_TRUE(spinUntil([&] { return bar->maximum() > 600 && bar->value() == bar->maximum(); }))
            << "a chat opens at its end";
        bar->setValue(0);
        QList<QPair<int, int>> seen; // value and end at each step
        QObject::connect(bar, &QScrollBar::valueChanged, &screen, [&](int value) {
            seen.append({value, bar->maximum()});
        });
        screen.conversation().send("One more");
        EXPECT_EQ(thread->isEasing(), !reduced) << reduced;
        if (!reduced) {
            // Halfway through its time the ease stands between the start and the end (stepped by hand, as
            // a slow machine may draw no frame in between).
            thread->ease().pause();
            thread->ease().setCurrentTime(thread->ease().duration() / 2);
            EXPECT_GT(bar->value(), 0);
            EXPECT_LT(bar->value(), bar->maximum() - 8);
            thread->ease().resume();
        }
        ASSERT_TRUE(spinUntil([&] { return !thread->isEasing() && bar->value() == bar->maximum(); }));
        const auto between = std::count_if(seen.begin(), seen.end(), [](const QPair<int, int>& step) {
            return step.first > 0 && step.first < step.second - 8;
        });
        if (reduced) {
            EXPECT_EQ(between, 0) << "no step short of the end";
        }
        // Ended before the chat goes: a question still running would show again in the next screen's c1.
        screen.conversation().stop();
        ASSERT_TRUE(spinUntil([&] { return !screen.conversation().busy(); }));
    }
    setReducedMotion(false);
}

// The subject shows once, as a chip in the text where its title first stands, or as a line with its
// icon above a text that does not name it; the bubble keeps to its share of the thread; the editor grows
// from one line to eight, then scrolls.
TEST_F(ChatScreenTest, AQuestionShowsItsSubjectAndEditsInAGrowingEditor) {
    Message named;
    named.role = "u";
    named.text = "status of Q3 plan and Q3 plan risks";
    named.about = About{"m1", "Q3 plan"};
    QString edited;
    QuestionView chipped(*model, named, false, [&](QuestionView*, const QString& text) {
        edited = text;
        return true;
    });
    chipped.resize(600, 200);
    chipped.show();
    const QString html = chipped.findChild<QLabel*>("questionText")->text();
    EXPECT_EQ(html.count("<img"), 1);
    QTextDocument shown;
    shown.setHtml(html);
    EXPECT_EQ(shown.toPlainText().count("Q3 plan"), 1) << "only the first one became the chip";
    EXPECT_TRUE(shown.toPlainText().startsWith("status of "));
    EXPECT_FALSE(chipped.subjectLine());

    Message unnamed = named;
    unnamed.text = QString(40, QLatin1Char(' ')).replace(" ", "status ");
    QuestionView lined(*model, unnamed, false, {});
    lined.resize(600, 200);
    lined.show();
    ASSERT_TRUE(lined.subjectLine());
    EXPECT_TRUE(lined.subjectLine()->findChild<Icon*>());
    EXPECT_FALSE(lined.findChild<QLabel*>("questionText")->text().contains("<img"));
    EXPECT_TRUE(spinUntil([&] { return lined.bubble()->geometry().right() == lined.rect().right(); }))
        << "at the trailing edge";
    EXPECT_GT(lined.bubble()->width(), 400);
    EXPECT_LE(lined.bubble()->width(), int(600 * 0.78)) << "a long question wraps within its share";

    chipped.startEditing();
    QTextEdit* editor = chipped.editor();
    ASSERT_TRUE(spinUntil([&] { return editor->isVisible(); }));
    // The edit opens with the caret after the question, where typing goes on.
    EXPECT_EQ(editor->textCursor().position(), named.text.size());
    QStringList lines;
    QList<int> heights;
    for (int count = 1; count <= 10; ++count) {
        lines << QStringLiteral("line %1").arg(count);
        editor->setPlainText(lines.join('\n'));
        QApplication::processEvents();
        heights << editor->height();
    }
    const int one = heights[0];
    EXPECT_GT(one, 12);
    EXPECT_LT(one, 30) << "one line at first";
    for (int k = 1; k < 8; ++k)
        EXPECT_GT(heights[k], heights[k - 1]) << k + 1 << " lines grow the editor";
    EXPECT_NEAR(heights[7], 8 * one, 8);
    EXPECT_EQ(heights[8], heights[7]) << "past eight lines it scrolls";
    EXPECT_EQ(heights[9], heights[7]);
    EXPECT_GT(editor->verticalScrollBar()->maximum(), 0);
    chipped.sendButton()->click();
    EXPECT_EQ(edited, lines.join('\n'));
}

// Tab in the question's editor moves the keys on to its buttons and Shift+Tab comes back; no Tab character
// goes into the question.
TEST_F(ChatScreenTest, TabLeavesTheQuestionsEditor) {
    Message question;
    question.role = "u";
    question.text = "status of the plan";
    QuestionView view(*model, question, false, {});
    view.resize(600, 200);
    view.show();
    QApplication::setActiveWindow(&view);
    view.startEditing();
    QTextEdit* editor = view.editor();
    ASSERT_TRUE(spinUntil([&] { return editor->isVisible() && editor->hasFocus(); }));
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(editor->toPlainText(), question.text);
    QWidget* next = QApplication::focusWidget();
    ASSERT_TRUE(next && next != editor) << "Tab stayed in the editor";
    EXPECT_EQ(next->accessibleName(), "Cancel");
    QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->toPlainText(), question.text);
}

// A source pill shows its title cut at 192 points and the day after it, with no separator of its own.
// A question of one to twelve lines, wrapped or broken by the asker, or with a word longer than a line, in
// threads of several widths: the view is as tall as its bubble at the width the bubble takes, never as the
// whole row, and every line of it ends inside the bubble.
TEST_F(ChatScreenTest, AQuestionIsDrawnWhole) {
    QList<std::pair<std::string, QString>> questions;
    for (int lines = 1; lines <= 12; ++lines)
        for (const bool typed : {false, true})
            questions.append({std::to_string(lines) + (typed ? " lines typed" : " sentences"),
                              questionOfLines(lines, typed)});
    for (const QString& longWords : questionsWithLongWords())
        questions.append({"long words: " + longWords.left(24).toStdString(), longWords});
    for (const int width : {320, 480, 712}) {
        for (const auto& [kind, text] : questions) {
            const std::string what = "width " + std::to_string(width) + ", " + kind;
            Message asked;
            asked.role = "u";
            asked.text = text;
            // As the thread holds it: a row of a column whose layout gives it its height.
            QWidget column;
            auto* rows = new QVBoxLayout(&column);
            rows->setContentsMargins(0, 0, 0, 0);
            auto* view = new QuestionView(*model, asked, false, {}, &column);
            rows->addWidget(view);
            rows->addStretch(1);
            column.resize(width, 1400);
            column.show();
            ASSERT_TRUE(spinUntil([&] {
                QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                return view->isVisible() && view->width() == width;
            })) << what;
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            expectWholeQuestion(view, what);
        }
    }
}

TEST(ChatSources, APillCapsItsTitleAndNamesTheDay) {
    const QFontMetricsF metrics(systemFont(11));
    SourcePill longer(Source{"m1", QString(300, QLatin1Char('w')), "2026-03-05", "memory"});
    EXPECT_TRUE(longer.shownTitle().endsWith(QChar(0x2026)));
    EXPECT_LE(metrics.horizontalAdvance(longer.shownTitle()), 192.0);
    EXPECT_EQ(longer.dayText(), dayMonthText("2026-03-05"));
    EXPECT_LE(longer.sizeHint().width(),
              int(std::ceil(10 + 13 + 6 + 192 + 6 + metrics.horizontalAdvance(longer.dayText()) + 10)));
    EXPECT_EQ(longer.sizeHint().height(), 28);

    SourcePill plain(Source{"m2", "Weekly sync", "", "memory"});
    EXPECT_EQ(plain.shownTitle(), "Weekly sync");
    EXPECT_TRUE(plain.dayText().isEmpty());
    EXPECT_EQ(plain.accessibleName(), "Weekly sync");
    EXPECT_LT(plain.sizeHint().width(), 10 + 13 + 6 + 120 + 10) << "a short title takes only its width";

    SourcePill unread(Source{"m3", "Notes", "soon", "memory"});
    EXPECT_EQ(unread.dayText(), "soon") << "a day that does not read stays as it is";
    EXPECT_EQ(unread.accessibleName(), "Notes, soon");
    EXPECT_FALSE(unread.accessibleName().contains(QStringLiteral("·")));
}

// A source's title comes from the service: its tooltip shows it as it stands, never as markup.
TEST(ChatSources, APillsTooltipShowsItsTitleAsItStands) {
    for (const char* title : {"Q3 <b>plan</b>", "<i>Notes</i> & more", "Plan A & B"}) {
        SourcePill pill(Source{"m1", QString::fromUtf8(title), "", "memory"});
        const QString tip = pill.toolTip();
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        EXPECT_EQ(shown.toPlainText(), QString::fromUtf8(title)) << title;
    }
}

// The share request stands on one line where it fits and stacks its question above its buttons where it
// does not, taller.
TEST(ChatShareAsk, OneLineWhereItFitsElseStacked) {
    ShareAsk ask;
    ask.resize(900, ask.heightForWidth(900));
    ask.show();
    EXPECT_TRUE(ask.isOneLine());
    EXPECT_EQ(ask.shareButton()->text(), "Share");
    ask.resize(320, ask.heightForWidth(320));
    EXPECT_FALSE(ask.isOneLine());
    EXPECT_GT(ask.heightForWidth(320), ask.heightForWidth(900));
    QApplication::processEvents();
    EXPECT_GT(ask.alwaysButton()->mapTo(&ask, QPoint()).y(),
              ask.findChild<TokenLabel*>()->mapTo(&ask, QPoint()).y());
}

// A long link gives way in its middle, keeping where it goes and how it ends; Copy still copies all of it;
// "Remove the link" is tinted as a removal.
TEST_F(ChatScreenTest, TheShareFormElidesTheLinkInItsMiddle) {
    const QString link = "https://x.example/s/" + QString(300, QLatin1Char('a')) + "/end";
    service.on("GET", "/api/chats/:id/share",
               standin::Reply::json(
                   200, JSON::object({{"share", JSON::object({{"url", link}})}}).encoded().toStdString()));
    ChatShareForm form(*model, "c9", {});
    form.resize(420, form.sizeHint().height());
    form.show();
    ASSERT_TRUE(spinUntil([&] { return form.isLoaded() && form.linkLabel()->isVisible(); }));
    QApplication::processEvents();
    const QString shown = form.linkLabel()->shownText();
    EXPECT_TRUE(shown.startsWith("https://x.example/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("/end")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    form.copyLink();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
    ASSERT_TRUE(form.removeButton()->tint().has_value());
    EXPECT_EQ(*form.removeButton()->tint(), Palette::danger);
}

// "Review" eases the card to its new height over 0.15 s, from where it stood, and fades the fields in; "Done"
// eases it back and fades them out.
TEST_F(ChatScreenTest, ReviewEasesTheCardAndFadesItsFieldsIn) {
    // Hosted as the chat hosts it: in a column, as tall as it asks to be.
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* card = new ActionCard(*model, chooserCard(), "c1", {});
    column->addWidget(card);
    column->addStretch(1);
    host.resize(500, 700);
    host.show();
    QWidget* face = card->body();
    ASSERT_TRUE(spinUntil([&] { return face->isVisible() && !face->graphicsEffect(); }));
    QApplication::processEvents();
    const int closed = face->height();
    MButton* review = nullptr;
    for (MButton* button : card->findChildren<MButton*>())
        if (button->text() == "Review")
            review = button;
    ASSERT_TRUE(review);
    review->click();
    EXPECT_TRUE(isEasingHeight(face));
    EXPECT_EQ(face->maximumHeight(), closed);
    QWidget* fading = nullptr;
    for (QWidget* child : face->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child->graphicsEffect())
            fading = child;
    ASSERT_TRUE(fading) << "the fields fade in";
    EXPECT_TRUE(fading->findChild<CardFieldInput*>());
    ASSERT_TRUE(spinUntil([&] { return !isEasingHeight(face) && !fading->graphicsEffect(); }));
    EXPECT_EQ(face->maximumHeight(), QWIDGETSIZE_MAX);
    ASSERT_TRUE(spinUntil([&] { return face->height() != closed; }));
    const int open = face->height();
    review->click();
    EXPECT_TRUE(isEasingHeight(face));
    EXPECT_EQ(face->maximumHeight(), open);
    EXPECT_FALSE(fading->isVisible());
    QPointer<QWidget> fadingOut = face->findChild<QWidget*>(QStringLiteral("fadingOut"));
    ASSERT_TRUE(fadingOut) << "the fields fade out";
    EXPECT_TRUE(fadingOut->isVisible());
    ASSERT_TRUE(spinUntil([&] { return !isEasingHeight(face) && face->height() == closed; }));
    ASSERT_TRUE(spinUntil([&] { return !fadingOut; }));
}

// The card rises into place when it first shows (with less motion, it only fades in); a pick that draws it
// again does not play the rise again.
TEST_F(ChatScreenTest, ACardRisesOnceAndOnlyFadesWithLessMotion) {
    const auto riseOf = [](QWidget* body) {
        return body->findChild<Rise*>(QString(), Qt::FindDirectChildrenOnly);
    };
    for (const bool reduced : {false, true}) {
        setReducedMotion(reduced);
        ActionCard card(*model, chooserCard(), "c1", {});
        card.resize(500, 300);
        card.show();
        Rise* rise = riseOf(card.body());
        ASSERT_TRUE(rise);
        EXPECT_TRUE(rise->isRunning());
        ASSERT_TRUE(rise->effect());
        EXPECT_EQ(rise->effect()->offset() == 0, reduced) << reduced;
        ASSERT_TRUE(spinUntil([&] { return !rise->isRunning(); }));
        QAbstractButton* second = nullptr;
        for (auto* button : card.findChildren<QAbstractButton*>())
            if (button->accessibleName() == "Pricing")
                second = button;
        ASSERT_TRUE(second);
        second->click();
        EXPECT_EQ(card.values().value("task_id"), "t2");
        EXPECT_FALSE(riseOf(card.body())) << "the card stays where it stands";
    }
    setReducedMotion(false);
}

// A new chat's words, kept under its own key while its first answer comes, join the words typed for the id
// the service then names it by (the chat opened by that id meanwhile, listed before the answer ended): none
// is lost, the earlier first, the caret where it stood.
TEST_F(ChatScreenTest, ANewChatsWordsJoinThoseTypedForItsIdWhenNamed) {
    struct Case {
        const char* what;
        QString byId;
        QString joined;
        int caret;
    };
    const Case cases[] = {
        {"nothing typed for the id", QString(), QStringLiteral("and next"), 8},
        {"words typed for the id meanwhile", QStringLiteral("more"), QStringLiteral("and next more"), 13},
    };
    ChatDrafts& drafts = ChatDrafts::of(*model);
    AskedQuestions& asked = AskedQuestions::of(*model);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QStringLiteral("made-") + QString::fromLatin1(c.what).left(4);
        const QString key = asked.keyOf(std::nullopt, QString());
        AskedQuestions::Question question;
        question.serial = asked.nextSerial();
        asked.start(key, question);
        drafts.keep(key, AskDraft{QStringLiteral("and next"), std::nullopt, 8, 8});
        drafts.keep(id, AskDraft{c.byId, std::nullopt, int(c.byId.size()), int(c.byId.size())});
        asked.name(question.serial, id);
        const AskDraft joined = drafts.draft(id);
        EXPECT_EQ(joined.text, c.joined);
        EXPECT_EQ(joined.cursor, c.caret);
        EXPECT_EQ(drafts.draft(key), joined);
    }
}
