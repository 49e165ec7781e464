// What reaches the app from outside its pages, on a real X server: the tray menu's actions (record a
// séance, stop it, a new chat that opens the closed window, sign out), the keys Ctrl+N, Ctrl+Shift+O and
// Ctrl+, , the sign-in screen's error line, and the first-run welcome's connect path with its toasts.

#include "ask/screens/Welcome.h"
#include "design/Dialog.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/Rise.h"
#include "design/TokenLabel.h"
#include "seance/FakeSeanceAudio.h"
#include "seance/QuietSeance.h"
#include "seance/Seance.h"
#include "seance/SeanceSnapshot.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/PlaceView.h"
#include "shell/RootView.h"
#include "shell/SearchPaletteLayer.h"
#include "shell/SignInScreen.h"
#include "shell/TrayMenu.h"
#include "support/MainWindowFixture.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <string>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using C = SeanceState::Case;

namespace {

bool offers(const TrayMenu& tray, const QString& id) {
    const QList<MenuBarItem> items = tray.currentItems();
    return std::any_of(items.begin(), items.end(), [&](const MenuBarItem& item) { return item.id == id; });
}

} // namespace

class CommandsDisplay : public StandInWindowFixture {
protected:
    static void SetUpTestSuite() {
        static NoMeeting calendar;
        noMeeting = &calendar;
        seanceParts = quietSeance(std::make_shared<FakeSeanceAudio>(), calendar, snapshotPath());
    }
    static void TearDownTestSuite() { seanceParts = {}; }
    static QString snapshotPath() { return QDir::temp().filePath("nolvar-commands-display-seance.json"); }

    void SetUp() override {
        StandInWindowFixture::SetUp();
        service.on("GET", "/api/lexicon", standin::Reply::json(200, R"({"words":[],"corrections":[]})"));
        service.on("POST", "/api/auth/signout", standin::Reply::json(200, R"({"ok":true})"));
        engineParts.seance = seanceParts;
        engineParts.calendarPort = noMeeting;
    }
    void TearDown() override {
        if (engines) {
            Seance& seance = engines->seance();
            if (!seance.state().is(C::idle) && !seance.state().is(C::failed))
                awaitVoid(seance.teardown(), 60000);
            seance.clear();
        }
        SeanceSnapshot::remove(snapshotPath());
        StandInWindowFixture::TearDown();
    }

    void start(bool signedIn = true) {
        Start start;
        start.ports = true;
        start.signedIn = signedIn;
        startApp(start);
    }

    // Opens the tray's menu where a click on the tray icon would, and clicks one of its entries.
    void pickFromTray(const QString& text) {
        QMenu* menu = app->tray().menu();
        menu->popup(QPoint(200, 200));
        pick(menu, text);
    }

    static inline Seance::Dependencies seanceParts;
    static inline CalendarPort* noMeeting = nullptr;
};

TEST_F(CommandsDisplay, TheTrayMenuRecordsStopsOpensANewChatAndSignsOut) {
    start();
    TrayMenu& tray = app->tray();
    Seance& seance = engines->seance();
    model().setPlace(Place::tasks());

    pickFromTray("Record a séance");
    ASSERT_TRUE(spinUntil([&] { return seance.state().is(C::listening); }, 10000))
        << seance.state().message().toStdString();
    EXPECT_EQ(model().place(), Place::seance());
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(spinUntil([&] { return offers(tray, "stop-seance"); }));

    pickFromTray("Stop the séance");
    ASSERT_TRUE(spinUntil([&] { return !seance.state().is(C::listening); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return !offers(tray, "stop-seance"); }, 10000));

    // "New chat" from the tray opens the window it finds closed, on a fresh chat.
    model().setPlace(Place::tasks());
    window->close();
    QCoreApplication::processEvents();
    ASSERT_FALSE(window->isVisible());
    const int token = model().newChatToken();
    pickFromTray("New chat");
    ASSERT_TRUE(spinUntil([&] { return window->isVisible(); }));
    EXPECT_EQ(model().place(), Place::chat());
    EXPECT_EQ(model().newChatToken(), token + 1);
    ASSERT_TRUE(spinUntil([&] { return mainView() && mainView()->isVisible(); }));

    // Signing out from the tray tells the service and brings the sign-in screen.
    EXPECT_TRUE(offers(tray, "sign-out"));
    pickFromTray("Sign out");
    ASSERT_TRUE(spinUntil([&] { return model().phase() == AppModel::Phase::signedOut; }));
    EXPECT_EQ(service.count("POST", "/api/auth/signout"), 1);
    ASSERT_TRUE(spinUntil([&] { return window->root()->signInScreen() != nullptr; }));
    EXPECT_TRUE(offers(tray, "sign-in"));
    EXPECT_FALSE(offers(tray, "sign-out"));
}

TEST_F(CommandsDisplay, KeysStartANewChatAndOpenTheAccountSettings) {
    start();
    struct Case {
        const char* keys;
        Place from;
        Place to;
        int newChats;
    };
    const Case cases[] = {
        {"Ctrl+N", Place::tasks(), Place::chat(), 1},
        {"Ctrl+N", Place::chat(), Place::chat(), 1},
        {"Ctrl+Shift+O", Place::people(), Place::chat(), 1},
        {"Ctrl+,", Place::settings("device"), Place::settings("account"), 0},
        {"Ctrl+,", Place::chat("c1"), Place::settings("account"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        model().setPlace(c.from);
        QCoreApplication::processEvents();
        activate();
        const int token = model().newChatToken();
        QTest::keySequence(window, QKeySequence(QString::fromLatin1(c.keys)));
        EXPECT_TRUE(spinUntil([&] { return model().place() == c.to; }));
        EXPECT_EQ(model().newChatToken(), token + c.newChats);
    }
}

TEST_F(CommandsDisplay, TheSignInLineShowsARefusalNothingForACancelAndClearsOnARetry) {
    store->items.clear();
    start(false);
    ASSERT_TRUE(spinUntil([&] { return window->root()->signInScreen() != nullptr; }));
    SignInScreen* screen = window->root()->signInScreen();
    const QString refusal = "This account can't sign in. Write to support@nolvar.com.";
    const auto errorLine = [&] {
        return shownChild<TokenLabel>(screen, [&](TokenLabel* label) { return label->text() == refusal; });
    };
    EXPECT_FALSE(errorLine());

    // The service refuses the account: its sentence under the button.
    service.on("POST", "/app/auth/redeem", standin::Reply::json(403, R"({"error":"Not allowed"})"));
    click(screen->signInButton());
    ASSERT_TRUE(spinUntil([&] { return browser.opened.size() == 1 && model().sheet().waiting(); }));
    app->receiveLink("tesquaar://auth?code=c-1");
    ASSERT_TRUE(spinUntil([&] { return !screen->busy(); }));
    EXPECT_EQ(screen->error(), refusal);
    EXPECT_TRUE(errorLine());
    EXPECT_TRUE(toastTexts().isEmpty()) << toastTexts().toStdString();

    // Trying again clears it at once, while the browser has the new attempt.
    click(screen->signInButton());
    EXPECT_TRUE(screen->busy());
    EXPECT_FALSE(screen->error());
    EXPECT_FALSE(errorLine());
    ASSERT_TRUE(spinUntil([&] { return browser.opened.size() == 2 && model().sheet().waiting(); }));

    // Giving up the wait shows nothing.
    MButton* cancel = shownChild<MButton>(screen, [](MButton* b) { return b->text() == "Cancel"; });
    ASSERT_TRUE(cancel);
    click(cancel);
    ASSERT_TRUE(spinUntil([&] { return !screen->busy(); }));
    EXPECT_FALSE(screen->error());
    EXPECT_FALSE(errorLine());
    EXPECT_TRUE(screen->signInButton()->isEnabled());
    EXPECT_TRUE(toastTexts().isEmpty()) << toastTexts().toStdString();
}

TEST_F(CommandsDisplay, TheWelcomeConnectsAndSaysHowItWent) {
    service.on("GET", "/api/me", standin::Reply::json(200, shellProfile("member", "[]", true)));
    service.on("GET", "/api/connectors",
               standin::Reply::json(200, R"({"connectors":[{"kind":"slack","label":"Slack","available":1,)"
                                         R"("can_edit":1,"connected":false}]})"));
    service.on("POST", "/api/connectors/:id/start",
               standin::Reply::json(200, R"({"url":"https://example.com/grant?x=1"})"));
    start();
    Welcome* welcome = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        welcome = window->findChild<Welcome*>();
        return welcome && welcome->isVisible() && welcome->connectors().size() == 1;
    }));
    // The whole card rises into place.
    Rise* rise = welcome->findChild<Rise*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(rise);
    EXPECT_TRUE(rise->shown());

    struct Case {
        const char* name;
        std::optional<std::string> finish; // the service's answer to the finish; none: the wait is given up
        int status;
        std::optional<QString> toast;
        bool danger;
    };
    const Case cases[] = {
        {"connected", R"({"label":"Slack"})", 200, "Slack connected", false},
        {"refused", R"({"error":"Access was not granted."})", 400, "Access was not granted.", true},
        {"given up", std::nullopt, 0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearToasts();
        if (c.finish)
            service.on("POST", "/api/connectors/:id/finish", standin::Reply::json(c.status, *c.finish));
        const qsizetype pages = browser.opened.size();
        QWidget* chip = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            const QList<QWidget*> chips = welcome->chips();
            chip = chips.isEmpty() ? nullptr : chips.first();
            return chip && chip->isEnabled();
        }));
        click(chip);
        ASSERT_TRUE(
            spinUntil([&] { return browser.opened.size() == pages + 1 && model().sheet().waiting(); }));
        EXPECT_EQ(welcome->busy(), "slack");
        if (c.finish)
            app->receiveLink("tesquaar://connect?state=st&code=k");
        else
            model().sheet().cancel(); // the browser's page was left without an answer
        ASSERT_TRUE(spinUntil([&] { return welcome->busy().isEmpty(); }));
        if (c.toast) {
            ASSERT_TRUE(spinUntil([&] { return hasToast(*c.toast); })) << toastTexts().toStdString();
            EXPECT_EQ(model().toasts().items().last().danger, c.danger);
        } else {
            QTest::qWait(200);
            EXPECT_TRUE(model().toasts().items().isEmpty()) << toastTexts().toStdString();
        }
    }
}

// While a dialog holds what was typed in it, the commands that would replace the screen wait for it, as a
// modal dialog's window does: Ctrl+K, Ctrl+N, Ctrl+, , the File menu and the tray's New chat leave the
// screen, the dialog, its text and its keys as they are; a link waits and opens once the dialog closes.
// Search never opens the palette under a dialog; a dialog that holds nothing gives way to Ctrl+N as before.
TEST_F(CommandsDisplay, CommandsWaitForADialogHoldingChanges) {
    start();
    model().setPlace(Place::tasks());
    ASSERT_TRUE(spinUntil([&] { return mainView() && mainView()->isVisible(); }));
    activate();
    QWidget* owner = mainView()->placeView();
    auto* body = new QWidget;
    auto* field = new InputField(QStringLiteral("Name"));
    (new QVBoxLayout(body))->addWidget(field);
    Dialog dialog(owner, QStringLiteral("Rename"), std::nullopt, false, body);
    dialog.present();
    ASSERT_TRUE(spinUntil([&] { return field->editor()->hasFocus(); }));
    QWindow* keys = window->windowHandle();
    for (const char letter : std::string("Plan"))
        QTest::keyClick(keys, letter);
    ASSERT_EQ(field->text(), "Plan");
    const auto fileMenu = [&] {
        QMenu* file = nullptr;
        for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
            if (menu->title() == "&File")
                file = menu;
        file->popup(QPoint(200, 200));
        return file;
    };

    struct Case {
        const char* what;
        std::function<void()> command;
    };
    const Case cases[] = {
        {"Ctrl+K", [&] { QTest::keySequence(keys, QKeySequence(QStringLiteral("Ctrl+K"))); }},
        {"Ctrl+N", [&] { QTest::keySequence(keys, QKeySequence(QStringLiteral("Ctrl+N"))); }},
        {"Ctrl+,", [&] { QTest::keySequence(keys, QKeySequence(QStringLiteral("Ctrl+,"))); }},
        {"File, New chat", [&] { pick(fileMenu(), QStringLiteral("New chat")); }},
        {"File, Settings", [&] { pick(fileMenu(), QStringLiteral("Settings…")); }},
        {"the tray's New chat", [&] { pickFromTray("New chat"); }},
        {"a link", [&] { app->receiveLink(QStringLiteral("tesquaar://brain")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int token = model().newChatToken();
        c.command();
        QCoreApplication::processEvents();
        EXPECT_EQ(model().place(), Place::tasks());
        EXPECT_EQ(model().newChatToken(), token);
        EXPECT_TRUE(dialog.isPresented());
        EXPECT_FALSE(window->root()->paletteLayer()->isOpen()) << "the palette opened under the dialog";
        EXPECT_TRUE(spinUntil([&] { return field->editor()->hasFocus(); })) << "the dialog lost the keys";
        EXPECT_EQ(field->text(), "Plan");
    }
    // Closed, the dialog lets the waiting link through.
    dialog.dismiss();
    ASSERT_TRUE(spinUntil([&] { return model().place() == Place::brain(); }));

    // A dialog that holds nothing: Search still stays off, a new chat replaces the screen.
    model().setPlace(Place::tasks());
    ASSERT_TRUE(spinUntil([&] { return mainView() && mainView()->isVisible(); }));
    Dialog plain(mainView()->placeView(), QStringLiteral("About"), std::nullopt, false, new QWidget);
    plain.present();
    QTest::keySequence(keys, QKeySequence(QStringLiteral("Ctrl+K")));
    EXPECT_FALSE(window->root()->paletteLayer()->isOpen());
    QTest::keySequence(keys, QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_TRUE(spinUntil([&] { return model().place() == Place::chat(); }));
}
