// The order of what the user asks while their input is held, in the real main window against
// nolvar-service. What the user chose where the input was held (a guarding question confirmed, an edit sent)
// is carried out before the change of place that waited for it, and that change never takes back what was
// asked: the service keeps the answer in its chat, as it does for a question left while its answer streams.
// The app's own follow-ups (a new chat's id, the reload after a workspace switch, a chat found gone) never
// bring the closed window back and never take the place of a change the user waits for. A request for the
// place shown drops the change that waited.

#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatShareForm.h"
#include "ask/screens/ChatThread.h"
#include "ask/views/AnswerView.h"
#include "ask/views/QuestionView.h"
#include "design/BrandText.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/SelectField.h"
#include "service/Faults.h"
#include "shell/RecentList.h"
#include "shell/WorkspaceSwitch.h"
#include "support/MainWindowFixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

const QString beta = QStringLiteral("beta");
const QString plans = QStringLiteral("plans");
const QString firstQuestion = QStringLiteral("What did we decide about the beta?");
const QString lastQuestion = QStringLiteral("Who writes the notes?");

} // namespace

class WaitingChangesDisplay : public ServiceWindowFixture {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        ownStudio();
        ASSERT_TRUE(storeChats());
        startApp();
        keys = window->windowHandle();
    }

    // The chat "beta" of two questions, each answered at the standard level with a higher one offered, and
    // the chat "plans" of one; stored again as they were.
    bool storeChats() {
        auto& db = service->database();
        const auto answer = [](const char* text) {
            return JSON::object(
                {{"role", "m"},
                 {"text", text},
                 {"level", "standard"},
                 {"up", JSON::array({JSON::object(
                            {{"level", "think"}, {"label", "Think it through"}, {"times", 3}})})}});
        };
        const auto row = [](const QString& chat, int position, const JSON& message) {
            return std::vector<service::Database::Value>{chat.toStdString(), std::int64_t(position),
                                                         message.encoded().toStdString()};
        };
        const std::vector<std::vector<service::Database::Value>> rows = {
            row(beta, 0, JSON::object({{"role", "u"}, {"text", firstQuestion}})),
            row(beta, 1, answer("We ship the beta on Friday.")),
            row(beta, 2, JSON::object({{"role", "u"}, {"text", lastQuestion}})),
            row(beta, 3, answer("Ana does.")),
            row(plans, 0, JSON::object({{"role", "u"}, {"text", "Where do we meet?"}})),
            row(plans, 1, answer("In the studio.")),
        };
        return db.exec("DELETE FROM chat_messages WHERE chat IN ('beta', 'plans')") &&
               db.exec("INSERT OR REPLACE INTO chats (id, workspace, title, snippet) VALUES ('beta', "
                       "'personal-local', 'Beta', ''), ('plans', 'personal-local', 'Plans', '')") &&
               db.execEach("INSERT INTO chat_messages (chat, position, message) VALUES (?, ?, ?)", rows);
    }

    // The chat shown once it has loaded `messages` messages.
    ChatScreen* chatShowing(const QString& id, qsizetype messages) {
        ChatScreen* chat = nullptr;
        spinUntil(
            [&] {
                chat = shownScreen<ChatScreen>();
                return chat && chat->conversation().id() == id && !chat->conversation().opening() &&
                       !chat->conversation().busy() && chat->conversation().messages().size() == messages &&
                       chat->thread()->isVisible();
            },
            20000);
        return chat && chat->conversation().id() == id ? chat : nullptr;
    }

    // Clicks a chat's row in the sidebar.
    void openFromRecents(const QString& id) {
        RecentList* list = rail()->recentList();
        ASSERT_TRUE(spinUntil([&] { return list->rowRect(id).has_value(); })) << id.toStdString();
        clickOn(list, [&] { return list->rowRect(id).value_or(QRectF()).toRect(); });
    }

    void press(const char* sequence) {
        QTest::keySequence(keys, QKeySequence(QString::fromLatin1(sequence)));
    }
    void type(const QString& text) {
        for (const QChar letter : text)
            QTest::keyClick(keys, letter.toLatin1());
    }
    // Gives `control` the keys and presses Space on it.
    void pressOn(QWidget* control) {
        keysInto(control);
        QTest::keyClick(keys, Qt::Key_Space);
    }

    // The shown button of the dialogs on top of the window that says `text`.
    MButton* dialogButton(const QString& text) {
        MButton* found = nullptr;
        spinUntil([&] {
            found = shownChild<MButton>(DialogHost::of(window->root()),
                                        [&](MButton* b) { return b->text() == text; });
            return found != nullptr;
        });
        return found;
    }
    // A dialog over the place shown with "Plan" typed in its field: it holds the user's input.
    std::unique_ptr<Dialog> holdTypedText() {
        InputField* field = nullptr;
        auto dialog = presentTypedDialog(&field);
        heldField = field;
        return dialog;
    }

    // The first column of every row of `sql`, in order.
    QStringList column(const std::string& sql) {
        QStringList values;
        if (const auto rows = service->database().query(sql))
            for (const auto& row : *rows)
                values << QString::fromStdString(service::Database::text(row[0]));
        return values;
    }

    // Whether "Leave your edit?" is the dialog on top.
    bool leaveAsked() const {
        const DialogHost* host = DialogHost::of(window->root());
        const auto* card = host && !host->entries().isEmpty()
                               ? qobject_cast<DialogCard*>(host->entries().last().content.data())
                               : nullptr;
        return card && card->titleLabel()->text() == QStringLiteral("Leave your edit?");
    }

    // Gives the dialog of holdTypedText() up with Escape from its field.
    void giveUpHeldText() {
        keysInto(heldField->editor());
        QTest::keyClick(keys, Qt::Key_Escape);
    }

    QWindow* keys = nullptr;
    QPointer<InputField> heldField;
};

// Each question that guards the thread confirmed while a change of place waits for it: what was asked
// reaches the service (held there until the change has happened), the service keeps the thread asked again
// with its answer, and the chat shows it when the user comes back. An edit in place asked to be left and kept
// drops the change and sends as it would have; a question left for another chat while its answer streams is
// kept the same way.
TEST_F(WaitingChangesDisplay, WhatTheUserChoseRunsBeforeTheWaitingChangeAndTheServiceKeepsIt) {
    enum class Hold { askAgain, thinkHarder, sendEdited, sendEdit, none };
    struct Case {
        const char* what;
        Hold hold;
        std::function<void()> command; // the change of place asked meanwhile
        Place asked;
        // Where the user ends: where they asked to go, or, having kept editing, the chat.
        Place to;
        // The questions and answers the service keeps in "beta" at the end: the answers repeat the question.
        QStringList kept;
        const char* level; // of the last answer
    };
    const QString edited = lastQuestion + QStringLiteral(" And the launch");
    const QString editedFirst = firstQuestion + QStringLiteral(" And the launch");
    const Case cases[] = {
        {"Ask again? with Ctrl+N waiting",
         Hold::askAgain,
         [&] { press("Ctrl+N"); },
         Place::chat(),
         Place::chat(),
         {firstQuestion, firstQuestion},
         "standard"},
        {"Think harder? with Ctrl+, waiting",
         Hold::thinkHarder,
         [&] { press("Ctrl+,"); },
         Place::settings("account"),
         Place::settings("account"),
         {firstQuestion, firstQuestion},
         "think"},
        {"Send the edited question? with File, New chat waiting",
         Hold::sendEdited,
         [&] { pick(fileMenu(), QStringLiteral("New chat")); },
         Place::chat(),
         Place::chat(),
         {editedFirst, editedFirst},
         "standard"},
        {"an edit's Send after Ctrl+N and Keep editing",
         Hold::sendEdit,
         [&] { press("Ctrl+N"); },
         Place::chat(),
         Place::chat(beta),
         {firstQuestion, "We ship the beta on Friday.", edited, edited},
         "standard"},
        {"an edit's Send after another chat picked in the sidebar and Keep editing",
         Hold::sendEdit,
         [&] { openFromRecents(plans); },
         Place::chat(plans),
         Place::chat(beta),
         {firstQuestion, "We ship the beta on Friday.", edited, edited},
         "standard"},
        {"a question left for another chat while its answer streams",
         Hold::none,
         [&] { openFromRecents(plans); },
         Place::chat(plans),
         Place::chat(plans),
         {firstQuestion, "We ship the beta on Friday.", lastQuestion, "Ana does.", "And the launch?",
          "And the launch?"},
         "standard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model().setPlace(Place::tasks());
        ASSERT_TRUE(storeChats());
        model().setPlace(Place::chat(beta));
        ChatScreen* chat = chatShowing(beta, 4);
        ASSERT_TRUE(chat);
        activate();
        // What is asked waits at the service until the change of place has happened.
        service->faults().add(service::Fault{"POST", "/api/ask", service::Fault::Kind::late, 500, {}, -1, 1});
        const auto answer = [&]() -> AnswerView* {
            for (QWidget* row : chat->thread()->rows())
                if (auto* view = qobject_cast<AnswerView*>(row); view && view->message().index == 1)
                    return view;
            return nullptr;
        };
        const auto edit = [&](qint64 index) -> QuestionView* {
            QuestionView* question = chat->thread()->question(index);
            if (!question)
                return nullptr;
            question->startEditing();
            EXPECT_TRUE(spinUntil([&] { return question->editor()->hasFocus(); }));
            type(QStringLiteral(" And the launch"));
            return question;
        };
        QuestionView* edited = nullptr;
        switch (c.hold) {
        case Hold::askAgain:
            ASSERT_TRUE(answer() && answer()->button("Ask again"));
            pressOn(answer()->button("Ask again"));
            break;
        case Hold::thinkHarder: {
            ASSERT_TRUE(answer() && answer()->button("Think harder"));
            PickInNextMenu level(QStringLiteral("Think it through\nAbout 3× usage"));
            pressOn(answer()->button("Think harder"));
            ASSERT_TRUE(spinUntil([&] { return level.picked(); }));
            break;
        }
        case Hold::sendEdited:
            edited = edit(0);
            ASSERT_TRUE(edited);
            pressOn(edited->sendButton());
            break;
        case Hold::sendEdit:
            edited = edit(2);
            ASSERT_TRUE(edited);
            break;
        case Hold::none:
            keysInto(chat->composer()->messageField());
            ASSERT_FALSE(HasFatalFailure());
            type(QStringLiteral("And the launch?"));
            QTest::keyClick(keys, Qt::Key_Return);
            ASSERT_TRUE(spinUntil([&] { return chat->conversation().busy(); }));
            break;
        }
        ASSERT_FALSE(HasFatalFailure());
        const bool asks =
            c.hold == Hold::askAgain || c.hold == Hold::thinkHarder || c.hold == Hold::sendEdited;
        const DialogHost* host = DialogHost::of(window->root());
        if (asks) {
            ASSERT_TRUE(spinUntil([&] { return host->entries().size() == 1; }));
        }
        const int token = model().newChatToken();

        c.command();
        ASSERT_FALSE(HasFatalFailure());
        if (c.hold != Hold::none) {
            EXPECT_TRUE(spinUntil([&] { return model().waitingPlace() == c.asked; }));
            EXPECT_EQ(model().place(), Place::chat(beta));
        }
        // An edit in place asks whether to leave it; kept, the change is dropped and the edit is still there.
        if (c.hold == Hold::sendEdit) {
            ASSERT_TRUE(spinUntil([&] { return host->entries().size() == 1; }));
            pressOn(dialogButton(QStringLiteral("Keep editing")));
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_TRUE(spinUntil([&] { return host->entries().isEmpty() && !model().waitingPlace(); }));
        }

        // The user's own choice: the guarding question's confirming button, or the edit's Send.
        if (asks)
            pressOn(dialogButton(c.hold == Hold::askAgain      ? QStringLiteral("Ask again")
                                 : c.hold == Hold::thinkHarder ? QStringLiteral("Think harder")
                                                               : QStringLiteral("Send")));
        else if (c.hold == Hold::sendEdit)
            pressOn(edited->sendButton());
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(spinUntil([&] { return model().place() == c.to; }));
        EXPECT_EQ(model().newChatToken(), token + (c.to == Place::chat() ? 1 : 0));
        EXPECT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000))
            << "what the user asked never reached the service";

        // Let go at the service once the screen has changed: the request is still there to be answered.
        service->faults().release();
        const auto kept = [&] {
            return column("SELECT message FROM chat_messages WHERE chat = 'beta' ORDER BY position");
        };
        const auto keptAsAsked = [&] {
            const QStringList messages = kept();
            if (messages.size() != c.kept.size() ||
                !messages.last().contains(QStringLiteral("\"level\":\"%1\"").arg(c.level)))
                return false;
            for (qsizetype i = 0; i < messages.size(); ++i)
                if (!messages[i].contains(c.kept[i]))
                    return false;
            return true;
        };
        EXPECT_TRUE(spinUntil(keptAsAsked, 20000)) << kept().join("\n").toStdString();

        // Back in the chat, its answer is there. The sidebar lists it first once the answer has ended.
        activate();
        ASSERT_TRUE(
            spinUntil([&] { return !model().recents().isEmpty() && model().recents().first().id == beta; }));
        openFromRecents(beta);
        ASSERT_FALSE(HasFatalFailure());
        ChatScreen* back = chatShowing(beta, c.kept.size());
        ChatScreen* shown = shownScreen<ChatScreen>();
        ASSERT_TRUE(back) << "the chat does not show what the service keeps: "
                          << model().place().payload.value_or("-").toStdString() << " "
                          << (shown ? shown->conversation().messages().size() : -1) << " "
                          << (shown && shown->conversation().busy());
        EXPECT_TRUE(back->conversation().messages().last().text.contains(c.kept.last()));
    }
}

// The app's own follow-ups while a dialog holds typed text, the window closed meanwhile: none brings the
// window back. A new chat taking its id renames the chat shown at once; a reload after a workspace switch
// and a chat found gone wait quietly, and a change the user asked for meanwhile (Ctrl+,) stands over them.
TEST_F(WaitingChangesDisplay, TheAppsFollowUpsNeitherComeForwardNorTakeTheUsersPlace) {
    struct Case {
        const char* what;
        Place from;
        service::Fault held;
        std::function<void()> begin;      // the user's action that the app follows up on
        std::function<bool()> followedUp; // the follow-up has run
        bool userWaits;                   // Ctrl+, pressed while the dialog holds
        std::function<Place()> during;    // the place while the dialog still holds
        std::optional<Place> waiting;
        std::function<Place()> after; // once the dialog is given up
    };
    const auto asked = [&] {
        ChatScreen* chat = shownScreen<ChatScreen>();
        return chat && chat->conversation().id() ? Place::chat(*chat->conversation().id()) : Place::chat();
    };
    const auto askInNewChat = [&] {
        ChatScreen* chat = shownScreen<ChatScreen>();
        ASSERT_TRUE(chat);
        keysInto(chat->composer()->messageField());
        type(QStringLiteral("Plan the offsite"));
        QTest::keyClick(keys, Qt::Key_Return);
    };
    const auto idArrived = [&] {
        ChatScreen* chat = shownScreen<ChatScreen>();
        return chat && chat->conversation().id() && !chat->conversation().busy();
    };
    const auto switchToStudio = [&] {
        WorkspaceSwitch* change = rail()->workspaceSwitch();
        pressOn(change);
        QMenu* menu = openedMenu();
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions())
            if (action->text().contains(QStringLiteral("Studio")))
                menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    };
    const auto inStudio = [&] { return model().me() && model().me()->workspace.id == "team-studio"; };
    const auto openGone = [&] { app->receiveLink(QStringLiteral("tesquaar://chat?id=gone")); };
    const auto goneSaid = [&] { return hasToast(QStringLiteral("That chat is gone.")); };
    const auto fixed = [](Place place) { return [place] { return place; }; };
    const service::Fault ask{"POST", "/api/ask", service::Fault::Kind::late, 500, {}, -1, 1};
    const service::Fault switching{"POST", "/api/workspaces/switch", service::Fault::Kind::late, 500, {}, -1,
                                   1};
    const service::Fault load{"GET", "/api/chats/gone", service::Fault::Kind::late, 500, {}, -1, 1};
    const Place account = Place::settings("account");
    const Case cases[] = {
        {"a new chat's id", Place::chat(), ask, askInNewChat, idArrived, false, asked, std::nullopt, asked},
        {"a new chat's id, Ctrl+, waiting", Place::chat(), ask, askInNewChat, idArrived, true, asked, account,
         fixed(account)},
        {"a reload after a workspace switch", Place::tasks(), switching, switchToStudio, inStudio, false,
         fixed(Place::tasks()), Place::chat(), fixed(Place::chat())},
        {"a reload after a workspace switch, Ctrl+, waiting", Place::tasks(), switching, switchToStudio,
         inStudio, true, fixed(Place::tasks()), account, fixed(account)},
        {"a chat gone", Place::tasks(), load, openGone, goneSaid, false, fixed(Place::chat("gone")),
         Place::chat(), fixed(Place::chat())},
        {"a chat gone, Ctrl+, waiting", Place::tasks(), load, openGone, goneSaid, true,
         fixed(Place::chat("gone")), account, fixed(account)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (model().me() && model().me()->workspace.id != "personal-local") {
            ASSERT_TRUE(awaitVoid(model().switchWorkspace("personal-local")));
        }
        // A chat starts anew.
        model().setPlace(c.from,
                         c.from == Place::chat() ? QList{PlaceRequest::newChat()} : QList<PlaceRequest>());
        clearToasts();
        ASSERT_TRUE(spinUntil(
            [&] { return mainView() && mainView()->isVisible() && !window->holdsDialogChanges(); }));
        activate();
        service->faults().add(c.held);
        c.begin();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000));
        const Place shown = model().place();
        std::unique_ptr<Dialog> dialog = holdTypedText();
        ASSERT_FALSE(HasFatalFailure());
        if (c.userWaits) {
            press("Ctrl+,");
            ASSERT_TRUE(spinUntil([&] { return model().waitingPlace() == account; }));
        }
        // The user closes the window: it only hides, keeping the dialog and its text.
        window->close();
        ASSERT_TRUE(spinUntil([&] { return !window->isVisible(); }));

        service->faults().release();
        ASSERT_TRUE(spinUntil(c.followedUp, 20000));
        EXPECT_FALSE(window->isVisible()) << "a follow-up brought the window back";
        EXPECT_EQ(model().place(), c.during()) << "shown before: " << shown.route().toStdString();
        EXPECT_EQ(model().waitingPlace(), c.waiting);
        EXPECT_TRUE(dialog->isPresented());

        // Back at the window, the dialog given up lets the change through: the user's change that waits for
        // it asked "Leave your edit?" over it, and "Leave" gives it up.
        app->openMain();
        activate();
        if (c.userWaits)
            pressOn(dialogButton(QStringLiteral("Leave")));
        else
            giveUpHeldText();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(spinUntil([&] { return model().place() == c.after(); }));
        EXPECT_FALSE(model().waitingPlace());
    }
}

// "Leave" takes the user where they asked to go before anything they do next: a dialog opened and typed into
// at once, before the event loop turned, is on the place left for, keeps its words and the keys, and is not
// asked about as if it held up that change.
TEST_F(WaitingChangesDisplay, WhatFollowsLeaveAtOnceComesAfterTheChangeItLeftFor) {
    model().setPlace(Place::chat(beta));
    ASSERT_TRUE(chatShowing(beta, 4));
    activate();
    auto held = holdTypedText();
    press("Ctrl+N");
    ASSERT_TRUE(spinUntil([&] { return leaveAsked(); }));

    // Leave clicked, and at once another dialog typed into.
    click(dialogButton(QStringLiteral("Leave")));
    auto* body = new QWidget;
    auto* name = new InputField(QStringLiteral("Name"));
    (new QVBoxLayout(body))->addWidget(name);
    Dialog next(mainView()->placeView(), QStringLiteral("New workspace"), std::nullopt, false, body);
    next.present();
    name->editor()->setFocus(Qt::OtherFocusReason);
    type(QStringLiteral("Club"));

    EXPECT_FALSE(spinUntil([&] { return leaveAsked(); }, 1000))
        << "asked again about the dialog opened after";
    EXPECT_EQ(model().place(), Place::chat());
    EXPECT_FALSE(model().waitingPlace());
    EXPECT_EQ(name->text(), QStringLiteral("Club"));
    EXPECT_TRUE(name->editor()->hasFocus());
}

// A request for the place shown while a change waits for a dialog holding typed text drops the change, and
// the question it asked ("Leave your edit?") goes with it: the dialog given up, the place stays.
TEST_F(WaitingChangesDisplay, ARequestForThePlaceShownDropsTheWaitingChange) {
    struct Case {
        const char* what;
        Place shown;
        std::function<void()> request;
    };
    const Case cases[] = {
        {"a link to the tasks shown", Place::tasks(),
         [&] { app->receiveLink(QStringLiteral("tesquaar://tasks")); }},
        {"Ctrl+, on the account settings shown", Place::settings("account"), [&] { press("Ctrl+,"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model().setPlace(c.shown);
        ASSERT_TRUE(spinUntil([&] { return mainView() && mainView()->isVisible(); }));
        activate();
        std::unique_ptr<Dialog> dialog = holdTypedText();
        ASSERT_FALSE(HasFatalFailure());
        const int token = model().newChatToken();
        press("Ctrl+N");
        ASSERT_TRUE(spinUntil([&] { return model().waitingPlace() == Place::chat(); }));
        ASSERT_TRUE(spinUntil([&] { return leaveAsked(); }));
        c.request();
        EXPECT_TRUE(spinUntil([&] { return !model().waitingPlace(); }));
        EXPECT_TRUE(spinUntil([&] { return !leaveAsked(); })) << "the question stayed after its reason";
        giveUpHeldText();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(spinUntil([&] { return !dialog->isPresented(); }));
        // Long enough for a change that still waited to have come.
        EXPECT_FALSE(spinUntil([&] { return model().place() != c.shown; }, 500));
        EXPECT_EQ(model().newChatToken(), token);
    }
}

// A request made while a dialog holds the user's input never waits in silence, and never fires later. Ctrl+N
// while "Send the edited question?" shows waits for its answer: declined (Cancel), the new chat is dropped,
// and ending the edit later opens nothing. Ctrl+N while Share holds a pick not saved asks "Leave your edit?"
// at once: kept, the new chat is dropped, and Share saved later opens nothing; left, Share closes without
// saving its pick and the new chat opens.
TEST_F(WaitingChangesDisplay, ARequestWaitingOnADialogIsSaidAndNeverFiresLater) {
    const auto shareShown = [&]() -> ChatShareForm* {
        ChatScreen* chat = shownScreen<ChatScreen>();
        return chat && chat->shareForm() && chat->shareForm()->isLoaded() && chat->shareForm()->isVisible()
                   ? chat->shareForm()
                   : nullptr;
    };
    const auto visibility = [&] { return column("SELECT visibility FROM chat_shares WHERE chat = 'beta'"); };
    model().setPlace(Place::chat(beta));
    ChatScreen* chat = chatShowing(beta, 4);
    ASSERT_TRUE(chat);
    activate();
    const int token = model().newChatToken();

    // The guarding question declined.
    // Gone with the thread, should the new chat open.
    QPointer<QuestionView> question(chat->thread()->question(0));
    ASSERT_TRUE(question);
    question->startEditing();
    ASSERT_TRUE(spinUntil([&] { return question->editor()->hasFocus(); }));
    type(QStringLiteral(" And the launch"));
    pressOn(question->sendButton());
    ASSERT_FALSE(HasFatalFailure());
    MButton* cancel = dialogButton(QStringLiteral("Cancel"));
    ASSERT_TRUE(cancel);
    press("Ctrl+N");
    ASSERT_TRUE(spinUntil([&] { return model().waitingPlace() == Place::chat(); }));
    pressOn(cancel);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(spinUntil([&] { return !model().waitingPlace(); })) << "the new chat still waits";
    ASSERT_TRUE(question && question->isEditing()) << "the edit went";
    keysInto(question->editor());
    QTest::keyClick(keys, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !question || !question->isEditing(); }));
    EXPECT_FALSE(spinUntil([&] { return model().newChatToken() != token; }, 500))
        << "the new chat fired later";
    EXPECT_EQ(model().place(), Place::chat(beta));

    // Share holding a pick: kept, then saved.
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "left" : "kept");
        pressOn(chat->thread()->shareButton());
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(spinUntil([&] { return shareShown() != nullptr; }));
        ChatShareForm* form = shareShown();
        const QString other = form->visibilityField()->value().toString() == QStringLiteral("public")
                                  ? QStringLiteral("Only you, signed in")
                                  : QStringLiteral("Anyone with the link");
        const QString picked = other == QStringLiteral("Anyone with the link") ? QStringLiteral("public")
                                                                               : QStringLiteral("private");
        openMenuOf(form->visibilityField());
        pick(other);
        ASSERT_TRUE(spinUntil([&] { return form->visibilityField()->value().toString() == picked; }));
        ASSERT_TRUE(window->holdsDialogChanges());
        const QStringList kept = visibility();
        press("Ctrl+N");
        ASSERT_TRUE(spinUntil([&] { return leaveAsked(); })) << "nothing said the new chat waits";
        EXPECT_EQ(model().place(), Place::chat(beta));
        if (!leave) {
            pressOn(dialogButton(QStringLiteral("Keep editing")));
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_TRUE(spinUntil([&] { return !leaveAsked() && !model().waitingPlace(); }));
            ASSERT_TRUE(shareShown() == form);
            EXPECT_EQ(form->visibilityField()->value().toString(), picked);
            pressOn(form->saveButton());
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_TRUE(spinUntil([&] { return visibility() == QStringList{picked}; }))
                << visibility().join(",").toStdString();
            chat->setSharing(false);
            EXPECT_FALSE(spinUntil([&] { return model().newChatToken() != token; }, 500))
                << "the new chat fired when Share closed";
            EXPECT_EQ(model().place(), Place::chat(beta));
        } else {
            pressOn(dialogButton(QStringLiteral("Leave")));
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_TRUE(spinUntil([&] { return model().place() == Place::chat(); }));
            EXPECT_EQ(model().newChatToken(), token + 1);
            EXPECT_FALSE(shareShown());
            EXPECT_EQ(visibility(), kept) << "the pick left behind was saved";
        }
    }
}
