// The sweep of the chats and of screen keeping: a chat renamed, deleted and shared from the sidebar; an
// answer rated and kept; an action card confirmed and its undo; a piece of the screen kept with a note. Each
// change refused by nolvar-service, tried again, answered late after the person left, and late at sign-out
// (see Sweep.h).

#include "app/Sweep.h"
#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatShareForm.h"
#include "ask/screens/ChatThread.h"
#include "ask/views/ActionCard.h"
#include "ask/views/AnswerView.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "keep/PanelController.h"
#include "keep/PanelView.h"
#include "keep/QuickAsk.h"
#include "keep/ScreenKeep.h"
#include "service/routes/ChatStore.h"
#include "shell/Rail.h"
#include "shell/RecentList.h"
#include "shell/RenameForm.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Looked up anew on each call, so code that waits sees the screen shown at that moment. It can be
// null while another screen is up; openChat checks for that, and the later helpers rely on
// openChat having succeeded.
ChatScreen* chat(Sweep& s) {
    return s.shownScreen<ChatScreen>();
}

// The chat opened from its link, its thread drawn.
void openChat(Sweep& s, const QString& id) {
    // An ASSERT here ends only this helper, not its caller. A caller that must not go on after a
    // failed open has to check HasFatalFailure itself.
    ASSERT_TRUE(s.model().openLink("tesquaar://chat?id=" + id));
    ASSERT_TRUE(spinUntil(
        [&] {
            ChatScreen* shown = chat(s);
            // The id alone is not enough: the home view must be gone, an answer must be in the
            // thread and no reply may still be running, or a click could land on a half-drawn
            // thread.
            return shown && shown->chatId() == id && !shown->showsHome() && shown->thread()->lastAnswer() &&
                   !shown->conversation().busy();
        },
        10000));
}

// The answers of the thread, in order.
QList<AnswerView*> answers(Sweep& s) {
    // Rows that are not answers are skipped, so an index into this list counts answers only: index
    // 1 is the second answer, whatever rows stand between.
    QList<AnswerView*> out;
    for (QWidget* row : chat(s)->thread()->rows())
        if (auto* answer = qobject_cast<AnswerView*>(row))
            out.append(answer);
    return out;
}

// The stored messages of a chat.
QJsonArray storedMessages(Sweep& s, const std::string& chatId) {
    // A query that fails is treated like a chat without messages, so the result is then an empty
    // array. Ordering by position keeps the messages in line with the answers on screen.
    QJsonArray messages;
    for (const auto& row :
         s.service->database()
             .query("SELECT message FROM chat_messages WHERE chat = ? ORDER BY position", {chatId})
             .value_or(std::vector<service::Database::Row>{}))
        messages.append(
            QJsonDocument::fromJson(QByteArray::fromStdString(service::Database::text(row[0]))).object());
    return messages;
}

// The chats the sidebar lists and those the service holds, by title.
QString shownRecents(Sweep& s) {
    QStringList titles;
    for (const ChatSummary& c : s.rail()->recentList()->chats())
        titles.append(c.title);
    // Sorted by title because heldRecents orders the same way; the sidebar's own order would make
    // equal lists read as different.
    titles.sort();
    return titles.join(QStringLiteral(", "));
}
QString heldRecents(Sweep& s) {
    return s.column("SELECT title FROM chats WHERE workspace = 'personal-local' ORDER BY title");
}

void chatOptions(Sweep& s, const QString& id, const QString& entry) {
    RecentList* list = s.rail()->recentList();
    // The rectangle is filled inside the wait, so the menu opens at the place the row had when it
    // was first found. A chat that never gets a row fails here with its id in the message.
    std::optional<QRectF> rect;
    ASSERT_TRUE(spinUntil([&] { return (rect = list->rowRect(id)).has_value(); })) << id.toStdString();
    list->showOptions(id, rect->center().toPoint());
    pick(entry);
}

// Builds a stored answer, role "m", with empty text and one open card. The task becomes the value
// of the card's single field.
QJsonObject cardMessage(const QString& id, const QString& task) {
    return QJsonObject{
        {"role", "m"},
        {"text", ""},
        {"card",
         QJsonObject{{"id", id},
                     {"verb", "create_task"},
                     {"title", "Add a task"},
                     {"confirm", "Add it"},
                     {"fields", QJsonArray{QJsonObject{
                                    {"key", "title"}, {"label", "Task"}, {"edit", "text"}, {"value", task}}}},
                     {"state", "open"}}}};
}

// The states of the cards of the cards chat, on screen and on the service.
QString shownCards(Sweep& s) {
    // Cards inside answers come first and the docked one last, which matches the stored order
    // since only the last card is docked. With the first card confirmed and the others open, the
    // text is "done, open, open".
    QStringList states;
    for (AnswerView* answer : answers(s))
        if (answer->card())
            states.append(answer->card()->state());
    if (ActionCard* docked = chat(s)->thread()->dockedCard())
        states.append(docked->state());
    return states.join(QStringLiteral(", "));
}
QString heldCards(Sweep& s) {
    QStringList states;
    // Questions carry no card and are passed over, so the three questions and three answers of the
    // chat give three states.
    for (const auto& message : storedMessages(s, "cards-chat"))
        if (message.toObject().contains("card"))
            states.append(message.toObject().value("card").toObject().value("state").toString());
    return states.join(QStringLiteral(", "));
}

// The n-th card of the cards chat: in its answer, or docked under the thread while the last one is open.
ActionCard* cardAt(Sweep& s, int n) {
    // Counts from 0 and polls until the card is visible. When the wait runs out, the result is
    // whatever the last look found, which may be null, so callers assert on it before clicking.
    ActionCard* found = nullptr;
    spinUntil([&] {
        const QList<AnswerView*> shown = answers(s);
        // The size is checked first because the thread may hold fewer answers while it is being
        // drawn.
        found = n < shown.size() ? shown[n]->card() : nullptr;
        // Index 2 is the third and last card that arrange stores, the only one that can sit in the
        // dock. Adding a card to that chat means changing this number too.
        if (!found && n == 2)
            found = chat(s)->thread()->dockedCard();
        return found && found->isVisible();
    });
    return found;
}

std::vector<SweepCase> chatCases() {
    // Each block below builds one case on its own. The functions take the fixture as an argument
    // instead of capturing it, because the list is built before a test object exists.
    std::vector<SweepCase> all;
    {
        SweepCase c;
        c.name = "Rename a chat";
        c.method = "PATCH";
        c.path = "/api/chats/:id";
        c.open = [](Sweep& s) {
            // An empty sidebar may just not have loaded yet, so the case starts only once it lists
            // a chat.
            ASSERT_TRUE(spinUntil([&] { return !s.rail()->recentList()->chats().isEmpty(); }));
        };
        c.change = [](Sweep& s, int attempt) {
            // Indexed by attempt, 0 to 3. The first two are equal because the second tries the
            // refused change again; the later ones differ so that each is a real change from the
            // title stored before.
            static const char* const titles[] = {"Week plans", "Week plans", "Month plans", "Year plans"};
            RenameForm* form = s.rail()->renameForm();
            // A form still open from the try before is used again; otherwise it is opened through
            // the row's menu, and the pointer is fetched again once the form is visible.
            if (!form || !form->isVisible()) {
                chatOptions(s, "plans-chat", QStringLiteral("Rename"));
                ASSERT_TRUE(spinUntil([&] { return (form = s.rail()->renameForm()) && form->isVisible(); }));
            }
            // Text that is already right is left alone, so a retry sends what the field kept and
            // does not type it a second time.
            if (form->text() != titles[attempt])
                typeInto(form->field()->editor(), titles[attempt]);
            click(form->saveButton());
        };
        c.shown = shownRecents;
        c.held = heldRecents;
        // The dialog closes at once on Save; a refused title is said in its toast, and renaming again
        // retries.
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Delete a chat";
        c.method = "DELETE";
        c.path = "/api/chats/:id";
        c.open = [](Sweep& s) {
            ASSERT_TRUE(spinUntil([&] { return !s.rail()->recentList()->chats().isEmpty(); }));
        };
        c.change = [](Sweep& s, int attempt) {
            // The refused first try leaves plans-chat in place for the second. After that the chat
            // is gone, so each later attempt needs another one that still exists.
            static const char* const ids[] = {"plans-chat", "plans-chat", "trip-chat", "notes-chat"};
            chatOptions(s, ids[attempt], QStringLiteral("Delete"));
        };
        c.shown = shownRecents;
        c.held = heldRecents;
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Share a chat";
        c.method = "POST";
        c.path = "/api/chats/:id/share";
        // The dialog stays open after a link is made; each try opens the dialog of its chat.
        c.open = [](Sweep& s) {
            // A share dialog left open would belong to the chat of an earlier try, and the change
            // below would then save in it instead of opening the right one.
            s.closeDialogs();
            ASSERT_TRUE(spinUntil([&] { return !s.rail()->recentList()->chats().isEmpty(); }));
        };
        c.change = [](Sweep& s, int attempt) {
            static const char* const ids[] = {"plans-chat", "plans-chat", "trip-chat", "notes-chat"};
            ChatShareForm* form = shownChild<ChatShareForm>(s.window);
            if (!form) {
                chatOptions(s, ids[attempt], QStringLiteral("Share"));
                // Being shown is not enough: the form must also have loaded before its save button
                // is clicked.
                ASSERT_TRUE(spinUntil(
                    [&] { return (form = shownChild<ChatShareForm>(s.window)) && form->isLoaded(); }));
            }
            click(form->saveButton());
        };
        c.shown = [](Sweep& s) {
            ChatShareForm* form = shownChild<ChatShareForm>(s.window);
            QStringList shared;
            // Starts from the stored shares and replaces only the open chat's entry by what its
            // form shows. If "plans-chat, trip-chat" is stored and trip-chat's form has no link
            // yet, the result is "plans-chat", which exposes the difference.
            const QString held = s.column("SELECT chat FROM chat_shares ORDER BY chat");
            // The open form tells of its own chat; the others are not on screen.
            if (!form)
                return held;
            const QString open = s.rail()->sharing() ? s.rail()->sharing()->id : QString();
            // Empty parts are dropped so that no shares at all gives an empty list and not one
            // blank id.
            for (const QString& id : held.split(QStringLiteral(", "), Qt::SkipEmptyParts))
                if (id != open)
                    shared.append(id);
            // A link in the form counts as shared even when the service holds no such row, so a
            // link shown too early is noticed as well.
            if (!form->linkText().isEmpty())
                shared.append(open);
            shared.sort();
            return shared.join(QStringLiteral(", "));
        };
        c.held = [](Sweep& s) { return s.column("SELECT chat FROM chat_shares ORDER BY chat"); };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Rate an answer";
        c.knownFault =
            "a refused rating stays shown as pressed: the conversation keeps it either way, as the "
            "ratings are meant to, and the failure only shows as a toast; left to the owner of the ratings";
        c.method = "POST";
        c.path = "/api/ask/rate";
        c.open = [](Sweep& s) { openChat(s, QStringLiteral("welcome-chat")); };
        c.change = [](Sweep& s, int attempt) {
            // The third attempt gives the opposite rating and the fourth turns it back, so each
            // one after the retry changes the stored value: good, not right, good.
            static const char* const buttons[] = {"Good answer", "Good answer", "Not right", "Good answer"};
            click(answers(s).first()->button(buttons[attempt]));
        };
        c.shown = [](Sweep& s) {
            const int rating = answers(s).first()->message().rating;
            return rating == 1    ? QStringLiteral("good")
                   : rating == -1 ? QStringLiteral("not right")
                                  : QStringLiteral("none");
        };
        c.held = [](Sweep& s) {
            // Position 1 is the first answer, as position 0 holds the question before it. Without
            // a matching row the result is neither "1" nor "-1" and reads as "none".
            const std::string rating =
                s.query("SELECT rating FROM answer_ratings WHERE chat = 'welcome-chat' AND position = 1");
            return rating == "1"    ? QStringLiteral("good")
                   : rating == "-1" ? QStringLiteral("not right")
                                    : QStringLiteral("none");
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Keep an answer";
        c.method = "POST";
        c.path = "/api/ask/keep";
        c.open = [](Sweep& s) { openChat(s, QStringLiteral("trip-chat")); };
        c.change = [](Sweep& s, int attempt) {
            static const int at[] = {0, 0, 1, 2};
            click(answers(s)[at[attempt]]->button(QStringLiteral("Keep in the Brain")));
        };
        c.shown = [](Sweep& s) {
            QStringList kept;
            // One word for each answer, not just the clicked one, so a mark on the wrong answer
            // shows too. After the first is kept: "kept, not kept, not kept".
            for (AnswerView* answer : answers(s))
                kept.append(answer->message().kept ? QStringLiteral("kept") : QStringLiteral("not kept"));
            return kept.join(QStringLiteral(", "));
        };
        c.held = [](Sweep& s) {
            QStringList kept;
            // Only role "m" counts, or the questions would add entries the screen does not have. A
            // message without a "kept" field reads as false, which is how arrange stores them.
            for (const auto& message : storedMessages(s, "trip-chat"))
                if (message.toObject().value("role").toString() == "m")
                    kept.append(message.toObject().value("kept").toBool() ? QStringLiteral("kept")
                                                                          : QStringLiteral("not kept"));
            return kept.join(QStringLiteral(", "));
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Confirm an action card";
        c.method = "POST";
        c.path = "/api/ask/card";
        c.open = [](Sweep& s) { openChat(s, QStringLiteral("cards-chat")); };
        c.change = [](Sweep& s, int attempt) {
            // Two tries at the first card, then the second and the third. The last one is reached
            // through the dock while it is open.
            static const int at[] = {0, 0, 1, 2};
            ActionCard* card = cardAt(s, at[attempt]);
            ASSERT_TRUE(card) << at[attempt];
            click(card->confirmButton());
        };
        c.shown = shownCards;
        c.held = heldCards;
        all.push_back(c);
    }
    {
        // Each try undoes a card confirmed when the chat opened: the first two the same one.
        auto at = std::make_shared<int>(0);
        SweepCase c;
        c.name = "Undo an action card";
        c.method = "POST";
        c.path = "/api/undo/:id";
        // Has to run before open, which reads the index. Attempts 0, 1, 2 and 3 give cards 0, 0, 1
        // and 2.
        c.prepare = [at](Sweep&, int attempt) { *at = attempt == 0 ? 0 : attempt - 1; };
        c.open = [at](Sweep& s) {
            openChat(s, QStringLiteral("cards-chat"));
            // Stops here if the chat did not open, since looking for a card would use a chat
            // screen that may not exist.
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            ActionCard* card = cardAt(s, *at);
            ASSERT_TRUE(card);
            click(card->confirmButton());
            // The card is looked up again on each turn, because a confirmed card can leave the
            // dock and appear in its answer as another widget.
            ASSERT_TRUE(spinUntil([&] { return (card = cardAt(s, *at)) && card->state() == "done"; }, 10000));
        };
        c.change = [at](Sweep& s, int) {
            ActionCard* card = nullptr;
            ASSERT_TRUE(spinUntil([&] {
                // The undo button may be missing, hidden or disabled for a while after the card is
                // done, and a click then would send nothing.
                return (card = cardAt(s, *at)) && card->undoButton() && card->undoButton()->isVisible() &&
                       card->undoButton()->isEnabled();
            }));
            click(card->undoButton());
        };
        c.shown = shownCards;
        c.held = heldCards;
        all.push_back(c);
    }
    return all;
}

class ChatsSweep : public Sweep {
protected:
    void arrange() override {
        // All rows are written before startApp, so the app finds these chats from its first load.
        auto& db = service->database();
        ASSERT_TRUE(db.exec("INSERT INTO chats (id, workspace, title, snippet) VALUES "
                            "('trip-chat', 'personal-local', 'The trip', ''), "
                            "('notes-chat', 'personal-local', 'Meeting notes', ''), "
                            "('cards-chat', 'personal-local', 'Tasks to add', '')"));
        // Questions take the even positions and answers the odd ones: 0 and 1 for the first pair,
        // up to 4 and 5 for the third.
        int position = 0;
        for (const char* answer : {"Lisbon in May.", "Three nights.", "The river hotel."}) {
            ASSERT_TRUE(service::chatstore::put(db, "trip-chat", position++,
                                                QJsonObject{{"role", "u"}, {"text", "Where?"}}));
            ASSERT_TRUE(service::chatstore::put(db, "trip-chat", position++,
                                                QJsonObject{{"role", "m"}, {"text", answer}}));
        }
        // Positions count within a chat, so the second chat starts again at 0.
        position = 0;
        for (const char* id : {"k1", "k2", "k3"}) {
            ASSERT_TRUE(service::chatstore::put(db, "cards-chat", position++,
                                                QJsonObject{{"role", "u"}, {"text", "Make a task"}}));
            ASSERT_TRUE(service::chatstore::put(db, "cards-chat", position++,
                                                cardMessage(id, QStringLiteral("Task %1").arg(id))));
        }
        startApp();
    }
};

TEST_P(ChatsSweep, RefusedLateAndCutOff) {
    run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Chats, ChatsSweep, ::testing::ValuesIn(chatCases()), sweepCaseName);

} // namespace

namespace {

// The using line makes engines public here, since panelView and the functions of the case are not
// members and reach it from outside.
class KeepSweep : public Sweep {
public:
    using MainWindowFixture::engines;

protected:
    void arrange() override {
        ASSERT_TRUE(service->database().exec("INSERT INTO previews (account, name) VALUES (?, 'context')",
                                             {std::string(service::ServiceApp::localAccount)}));
        startApp();
        // Comes after startApp because it needs the app's model.
        engines->quickAsk().start(app->model(), [this] { app->openMain(); });
        QImage picture(480, 140, QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            // The inner block ends the painter before the picture is copied into the grabber; a
            // picture should not be copied while it is still being painted on.
            QPainter painter(&picture);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(22);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(picture.rect().adjusted(20, 20, -20, -20),
                             QStringLiteral("Quarterly plan review"));
        }
        // Replaces the real screen grab: each pick yields this same picture, with a rectangle of
        // the same 480 by 140 size. The picture is captured by value because the grabber outlives
        // this function.
        engines->screenKeep().setGrabber([picture]() -> QCoro::Task<std::optional<ScreenKeep::Grab>> {
            co_return ScreenKeep::Grab{Picked{QRectF(0, 0, 480, 140), QStringLiteral("Notes"), 0}, picture};
        });
    }
};

PanelView* panelView(KeepSweep& s) {
    // Null when the panel is of another type or has no view yet, so waiting code can simply ask
    // again.
    auto* panel = dynamic_cast<PanelController*>(&s.engines->quickAsk().panel());
    return panel ? panel->view() : nullptr;
}

// Indexed by attempt. The first two match for the retry, and the others differ so that the rows of
// each note can be counted apart.
const char* const notes[] = {"Bring the budget sheet", "Bring the budget sheet", "Book the hall",
                             "Call the printer"};

std::vector<SweepCase> keepCases() {
    // Carries the note of the current attempt from prepare to held, which is not given the attempt
    // number.
    auto note = std::make_shared<QString>();
    SweepCase c;
    c.name = "Keep a piece of the screen";
    c.method = "POST";
    c.path = "/api/brain";
    c.prepare = [note](Sweep&, int attempt) { *note = QString::fromUtf8(notes[attempt]); };
    // A piece of the screen picked, its card shown in the panel.
    c.open = [](Sweep& sweep) {
        // The cast holds only because these cases are run by KeepSweep alone; another fixture must
        // not be given them.
        auto& s = static_cast<KeepSweep&>(sweep);
        ScreenKeep& keep = s.engines->screenKeep();
        keep.keep();
        ASSERT_TRUE(spinUntil([&] { return keep.step() == ScreenKeep::Step::card; }, 30000));
        // The card step can be reached before the panel has drawn it. The placeholder tells the
        // card's note field from the composer's other uses.
        ASSERT_TRUE(spinUntil([&] {
            PanelView* view = panelView(s);
            return view && view->placeholder() == "Add a note" && view->composer() &&
                   view->composer()->isVisible();
        }));
    };
    c.change = [](Sweep& sweep, int attempt) {
        auto& s = static_cast<KeepSweep&>(sweep);
        Composer* composer = panelView(s)->composer();
        // After a refusal the note should still be in the field, so it is set only when it
        // differs, and the retry sends the text that was kept.
        if (composer->field().text != notes[attempt])
            composer->control().setText(QString::fromUtf8(notes[attempt]));
        QTest::keyClick(composer->messageField(), Qt::Key_Return);
    };
    c.shown = [](Sweep& sweep) {
        auto& s = static_cast<KeepSweep&>(sweep);
        return s.engines->screenKeep().step() == ScreenKeep::Step::kept ? QStringLiteral("kept")
                                                                        : QStringLiteral("not kept");
    };
    c.held = [note](Sweep& s) {
        // Exactly one row counts as kept. A note stored twice gives "2" and so reads as "not
        // kept", just like none.
        return s.query("SELECT COUNT(*) FROM brain WHERE text = '" + note->toStdString() + "'") == "1"
                   ? QStringLiteral("kept")
                   : QStringLiteral("not kept");
    };
    c.typed = [](Sweep& sweep) {
        auto& s = static_cast<KeepSweep&>(sweep);
        PanelView* view = panelView(s);
        return view && view->composer() ? view->composer()->field().text : QStringLiteral("<no card>");
    };
    // The first note, which attempts 0 and 1 share; records counts the same one, so a refused try
    // and its retry together should leave a count of 1.
    c.typedText = QString::fromUtf8(notes[0]);
    c.records = [](Sweep& s) {
        return std::stoi(s.query(std::string("SELECT COUNT(*) FROM brain WHERE text = '") + notes[0] + "'"));
    };
    return {c};
}

TEST_P(KeepSweep, RefusedLateAndCutOff) {
    run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Keep, KeepSweep, ::testing::ValuesIn(keepCases()), sweepCaseName);

} // namespace
