// What the app asks before it drops what the user typed, in the real main window against the stand-in, heard
// over the accessibility bus as a screen reader hears it: a change of place asked while a question is edited
// in place ("Leave your edit?"), and every sign-out while something holds typed input ("Sign out and lose
// what you typed?"). The button that keeps has the keys; the other one lets go of the input.

#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "ask/views/QuestionView.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "shell/AccountRow.h"
#include "shell/SearchPalette.h"
#include "shell/SearchPaletteLayer.h"
#include "shell/SignInScreen.h"
#include "shell/TrayMenu.h"
#include "support/FocusWalk.h"
#include "support/MainWindowFixture.h"
#include "support/Xdotool.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QStyleHints>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

class AskBeforeLosing : public StandInWindowFixture {
protected:
    void SetUp() override {
        StandInWindowFixture::SetUp();
        const JSON msgs =
            JSON::array({JSON::object({{"role", "u"}, {"text", "What did we decide about the beta?"}}),
                         JSON::object({{"role", "m"}, {"text", "We ship the beta on Friday."}})});
        serveBetaChat(msgs);
        service.on("POST", "/api/auth/signout", standin::Reply::json(200, R"({"ok":true})"));
        service.on("POST", "/api/workspaces/switch", standin::Reply::json(200, R"({"ok":true})"));
        startApp();
    }

    QWindow* keys() const { return window->windowHandle(); }
    void press(const char* sequence) const {
        QTest::keySequence(keys(), QKeySequence(QString::fromLatin1(sequence)));
    }

    // The first question of chat c1 edited in place, with words typed at its end through the window.
    void editInPlace() {
        model().setPlace(Place::chat(QStringLiteral("c1")));
        ChatScreen* chat = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            chat = shownScreen<ChatScreen>();
            return chat && chat->conversation().messages().size() == 2 && chat->thread()->question(0);
        }));
        activate();
        question = chat->thread()->question(0);
        question->startEditing();
        ASSERT_TRUE(spinUntil([&] { return question->editor()->hasFocus(); }));
        for (const QChar letter : QStringLiteral(" And the launch"))
            QTest::keyClick(keys(), letter.toLatin1());
        ASSERT_EQ(question->editor()->toPlainText(), edited);
        ASSERT_TRUE(window->holdsDialogChanges());
    }

    // A dialog over the place with "Plan" typed in its field through the window.
    void typeInDialog() {
        InputField* typed = nullptr;
        dialog = presentTypedDialog(&typed);
        field = typed;
        ASSERT_TRUE(window->holdsDialogChanges());
    }

    // Opens the palette, types `query` and runs its row `id` with the keys.
    void runFromPalette(const QString& query, const QString& id) {
        press("Ctrl+K");
        ASSERT_TRUE(spinUntil([&] { return window->root()->searching(); }));
        SearchPalette* palette = window->root()->paletteLayer()->palette();
        ASSERT_TRUE(spinUntil([&] { return palette->field()->hasFocus(); }));
        for (const QChar letter : query)
            QTest::keyClick(keys(), letter.toLatin1());
        int index = -1;
        ASSERT_TRUE(spinUntil([&] {
            const QList<SearchPalette::Item> rows = palette->items();
            const auto at = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id == id; });
            index = at == rows.end() ? -1 : int(at - rows.begin());
            return index >= 0;
        })) << id.toStdString();
        while (palette->lit() < index)
            QTest::keyClick(keys(), Qt::Key_Down);
        QTest::keyClick(keys(), Qt::Key_Return);
    }

    // Picks the workspace `name` in the sidebar's switcher, with the keys.
    void switchInSidebar(const QString& name) {
        keysInto(rail()->workspaceSwitch());
        ASSERT_FALSE(HasFatalFailure());
        QTest::keyClick(keys(), Qt::Key_Space);
        QMenu* menu = openedMenu();
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions())
            if (action->text() == name)
                menu->setActiveAction(action);
        ASSERT_TRUE(menu->activeAction() && menu->activeAction()->text() == name);
        QTest::keyClick(menu, Qt::Key_Return);
    }
    int switches() const { return service.count("POST", "/api/workspaces/switch"); }

    // Opens the tray's menu where a click on the tray icon would, and clicks one of its entries.
    void pickFromTray(const QString& text) {
        QMenu* menu = app->tray().menu();
        menu->popup(QPoint(200, 200));
        pick(menu, text);
    }

    // The question titled `title` while it is the dialog on top; null otherwise.
    DialogCard* topQuestion(const QString& title) const {
        DialogHost* host = window->root() ? DialogHost::of(window->root()) : nullptr;
        auto* card = host && !host->entries().isEmpty()
                         ? qobject_cast<DialogCard*>(host->entries().last().content.data())
                         : nullptr;
        return card && card->isVisible() && card->titleLabel()->text() == title ? card : nullptr;
    }
    // The same, once it shows.
    DialogCard* shownQuestion(const QString& title) const {
        spinUntil([&] { return topQuestion(title) != nullptr; });
        return topQuestion(title);
    }
    static MButton* button(DialogCard* card, const QString& text) {
        for (MButton* b : card ? card->findChildren<MButton*>() : QList<MButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }

    // What a screen reader hears as the question `title` opens: the dialog by its title, and the keys on
    // the push button `keep`.
    void hearQuestion(const QString& title, const QString& keep) {
        DialogCard* card = shownQuestion(title);
        ASSERT_TRUE(card) << "no \"" << title.toStdString() << "\"";
        ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == button(card, keep); }))
            << FocusWalk::describe(QApplication::focusWidget()).toStdString() << " has the keys";
        FocusStop stop;
        QString failure;
        ASSERT_TRUE(walk.readFocus(stop, failure)) << failure.toStdString();
        EXPECT_EQ(stop.role + ": " + stop.name, "push button: " + keep);
        const QString hostPath = QStringLiteral("/org/a11y/atspi/accessible/") +
                                 QString::number(QAccessible::uniqueId(
                                     QAccessible::queryAccessibleInterface(DialogHost::of(card))));
        QString heard;
        ASSERT_TRUE(reader.ask(
            [&](AccessibilityBus& bus, const AtspiNode& app) {
                const AtspiNode node{app.service, hostPath};
                heard = bus.roleName(node) + ": " + bus.name(node);
            },
            failure))
            << failure.toStdString();
        EXPECT_EQ(heard, "dialog: " + title);
    }

    // The question's words once edited.
    const QString edited = QStringLiteral("What did we decide about the beta? And the launch");
    QPointer<QuestionView> question;
    std::unique_ptr<Dialog> dialog;
    QPointer<InputField> field;
    FocusWalk walk;
    BusReaderThread reader;
};

} // namespace

// A click on the sidebar's People row, a palette row, a link and a workspace picked in the sidebar's
// switcher or the palette, each while a question is edited in place: the window asks "Leave your edit?" with
// the keys on "Keep editing", and nothing has switched. Keeping it (Return, Escape or the button) keeps the
// screen, the edit, its words and the keys, and drops the change: ending the edit later goes nowhere and
// switches nothing. "Leave" gives the edit up and goes where the user asked.
TEST_F(AskBeforeLosing, AChangeOfPlaceAsksBeforeLeavingAQuestionEditedInPlace) {
    struct Case {
        const char* what;
        std::function<void()> change;
        Place to;
        // How this case keeps editing.
        std::function<void(DialogCard*)> keep;
    };
    const Case cases[] = {
        {"the sidebar's People row", [&] { openFromSidebar(QStringLiteral("People")); }, Place::people(),
         [&](DialogCard*) { QTest::keyClick(keys(), Qt::Key_Return); }},
        {"the palette's New task", [&] { runFromPalette(QString(), QStringLiteral("new-task")); },
         Place::tasks(), [&](DialogCard*) { QTest::keyClick(keys(), Qt::Key_Escape); }},
        {"a link", [&] { app->receiveLink(QStringLiteral("tesquaar://brain")); }, Place::brain(),
         [&](DialogCard* card) { click(button(card, QStringLiteral("Keep editing"))); }},
        {"the sidebar's workspace switcher", [&] { switchInSidebar(QStringLiteral("Studio Team")); },
         Place::chat(), [&](DialogCard*) { QTest::keyClick(keys(), Qt::Key_Return); }},
        {"the palette's Switch to",
         [&] { runFromPalette(QStringLiteral("studio"), QStringLiteral("switch-w2")); }, Place::chat(),
         [&](DialogCard*) { QTest::keyClick(keys(), Qt::Key_Escape); }},
    };
    const QString title = QStringLiteral("Leave your edit?");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int switched = switches();
        const bool switching = c.to == Place::chat();
        editInPlace();
        ASSERT_FALSE(HasFatalFailure());
        c.change();
        ASSERT_FALSE(HasFatalFailure());
        hearQuestion(title, QStringLiteral("Keep editing"));
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(model().place(), Place::chat("c1"));
        EXPECT_EQ(switches(), switched) << "the workspace switched before the question was answered";

        c.keep(shownQuestion(title));
        ASSERT_TRUE(spinUntil([&] { return !topQuestion(title); }));
        ASSERT_TRUE(question) << "the thread was dropped";
        EXPECT_TRUE(question->isEditing());
        EXPECT_EQ(question->editor()->toPlainText(), edited);
        EXPECT_TRUE(spinUntil([&] { return question->editor()->hasFocus(); })) << "the edit lost the keys";
        EXPECT_EQ(model().place(), Place::chat("c1"));
        EXPECT_FALSE(model().waitingPlace()) << "the change still waits";
        // Ended now, the edit lets nothing through.
        QTest::keyClick(keys(), Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return !question->isEditing(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(model().place(), Place::chat("c1"));
        EXPECT_EQ(switches(), switched);

        // Asked again and left: the edit is given up and the change happens.
        editInPlace();
        ASSERT_FALSE(HasFatalFailure());
        c.change();
        ASSERT_FALSE(HasFatalFailure());
        DialogCard* card = shownQuestion(title);
        ASSERT_TRUE(card);
        click(button(card, QStringLiteral("Leave")));
        EXPECT_TRUE(spinUntil([&] { return model().place() == c.to; }));
        EXPECT_TRUE(spinUntil([&] { return switches() == switched + (switching ? 1 : 0); }));
        EXPECT_FALSE(question && question->isEditing()) << "the edit was not given up";
        EXPECT_FALSE(window->holdsDialogChanges());
        EXPECT_FALSE(model().waitingPlace());
    }
}

// "Leave your edit?" is no answer to a press aimed at what lay under it, and it goes with its reason. A
// double click on the sidebar's People row, through the window system: the first click asks, and the second
// press, on the question's scrim, keeps nothing and leaves nothing. A link to the chat shown then drops the
// change: the question goes with it, and the edit keeps its words and the keys.
TEST_F(AskBeforeLosing, TheQuestionIsNoAnswerToADoubleClickAndGoesWithItsReason) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const QString title = QStringLiteral("Leave your edit?");
    // Wide enough for a loaded machine to draw the question between the two clicks of one double click.
    QStyleHints* hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(4000);
    editInPlace();
    ASSERT_FALSE(HasFatalFailure());
    RailRow* people = sidebarRow(QStringLiteral("People"));
    ASSERT_TRUE(people);
    const std::optional<QPoint> at = pointOver(people);
    ASSERT_TRUE(at);
    const QStringList clickThere = {"mousemove", QString::number(at->x()), QString::number(at->y()), "click",
                                    "1"};
    ASSERT_TRUE(sendInput(clickThere));
    DialogCard* card = shownQuestion(title);
    ASSERT_TRUE(card);
    // Drawn, with the keys on "Keep editing", before the second click comes.
    ASSERT_TRUE(pointOver(card));
    ASSERT_TRUE(spinUntil(
        [&] { return QApplication::focusWidget() == button(card, QStringLiteral("Keep editing")); }));
    // The second click, handled to its release.
    HandedReleases releases(keys());
    ASSERT_TRUE(sendInput(clickThere));
    ASSERT_TRUE(spinUntil([&] { return releases.count > 0; }));
    QCoreApplication::processEvents();
    hints->setMouseDoubleClickInterval(interval);
    EXPECT_TRUE(topQuestion(title)) << "the second press of the double click answered the question";
    EXPECT_EQ(model().waitingPlace(), Place::people());
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->isEditing());

    // A link to the chat shown: nothing is left to leave the edit for.
    app->receiveLink(QStringLiteral("tesquaar://chat?id=c1"));
    EXPECT_TRUE(spinUntil([&] { return !topQuestion(title); })) << "the question stayed after its reason";
    EXPECT_FALSE(model().waitingPlace());
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->isEditing());
    EXPECT_EQ(question->editor()->toPlainText(), edited);
    EXPECT_TRUE(spinUntil([&] { return question->editor()->hasFocus(); })) << "the edit lost the keys";
    EXPECT_EQ(model().place(), Place::chat("c1"));
}

// Sign out from the account menu, the palette and the tray while a question is edited in place, and from
// the tray while a dialog holds typed text (the window open or closed): each asks "Sign out and lose what
// you typed?" with the keys on Cancel, and Return there keeps the session, the input and its keys. "Sign
// out" signs out. With nothing held, the account menu and the palette sign out at once.
TEST_F(AskBeforeLosing, EverySignOutAsksWhileTypedInputIsHeld) {
    enum class Hold { edit, dialog, dialogClosed };
    struct Case {
        const char* what;
        Hold hold;
        std::function<void()> signOut;
    };
    const auto fromAccountMenu = [&] {
        click(rail()->accountRow());
        pick(QStringLiteral("Sign out"));
    };
    const auto fromPalette = [&] { runFromPalette(QStringLiteral("sign out"), QStringLiteral("signout")); };
    const auto fromTray = [&] { pickFromTray(QStringLiteral("Sign out")); };
    const Case cases[] = {
        {"the account menu on an edit", Hold::edit, fromAccountMenu},
        {"the palette on an edit", Hold::edit, fromPalette},
        {"the tray on an edit", Hold::edit, fromTray},
        {"the tray on a dialog", Hold::dialog, fromTray},
        {"the tray on a dialog in the closed window", Hold::dialogClosed, fromTray},
    };
    const QString title = QStringLiteral("Sign out and lose what you typed?");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.hold == Hold::edit)
            editInPlace();
        else
            typeInDialog();
        ASSERT_FALSE(HasFatalFailure());
        if (c.hold == Hold::dialogClosed) {
            keys()->close();
            ASSERT_TRUE(spinUntil([&] { return !window->isVisible(); }));
        }
        c.signOut();
        ASSERT_FALSE(HasFatalFailure());
        hearQuestion(title, QStringLiteral("Cancel"));
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(window->isVisible());

        QTest::keyClick(keys(), Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return !topQuestion(title); }));
        EXPECT_EQ(model().phase(), AppModel::Phase::signedIn);
        EXPECT_EQ(service.count("POST", "/api/auth/signout"), 0);
        if (c.hold == Hold::edit) {
            ASSERT_TRUE(question);
            EXPECT_EQ(question->editor()->toPlainText(), edited);
            EXPECT_TRUE(spinUntil([&] { return question->editor()->hasFocus(); }))
                << "the edit lost the keys";
            QTest::keyClick(keys(), Qt::Key_Escape);
            ASSERT_TRUE(spinUntil([&] { return !question->isEditing(); }));
        } else {
            ASSERT_TRUE(dialog->isPresented());
            EXPECT_EQ(field->text(), "Plan");
            EXPECT_TRUE(spinUntil([&] { return field->editor()->hasFocus(); })) << "the dialog lost the keys";
            dialog.reset();
        }
    }

    // Confirmed, the question signs out.
    editInPlace();
    ASSERT_FALSE(HasFatalFailure());
    fromTray();
    DialogCard* card = shownQuestion(title);
    ASSERT_TRUE(card);
    click(button(card, QStringLiteral("Sign out")));
    ASSERT_TRUE(spinUntil([&] { return model().phase() == AppModel::Phase::signedOut; }));
    EXPECT_EQ(service.count("POST", "/api/auth/signout"), 1);
    ASSERT_TRUE(spinUntil([&] { return window->root()->signInScreen() != nullptr; }));

    // Nothing held: signed out at once.
    const std::function<void()> atOnce[] = {fromAccountMenu, fromPalette};
    for (const auto& signOut : atOnce) {
        store->items.insert(TokenStore::deviceTokenKey, "tok-1");
        ASSERT_TRUE(awaitVoid(model().boot()));
        ASSERT_TRUE(spinUntil([&] { return mainView() && mainView()->isVisible(); }));
        activate();
        const int before = service.count("POST", "/api/auth/signout");
        signOut();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(spinUntil([&] { return model().phase() == AppModel::Phase::signedOut; }));
        EXPECT_EQ(service.count("POST", "/api/auth/signout"), before + 1);
    }
}
