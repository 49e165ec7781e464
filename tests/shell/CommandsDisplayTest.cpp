// What reaches the app from outside its pages, on a real X server: the tray menu's actions (record a
// séance, stop it, a new chat that opens the closed window, sign out), the keys Ctrl+N, Ctrl+Shift+O and
// Ctrl+, , the sign-in screen's error line, and the first-run welcome's connect path with its toasts. Every
// source of a change of place waits while something holds the user's input.

#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "ask/screens/Welcome.h"
#include "ask/views/AnswerView.h"
#include "ask/views/QuestionView.h"
#include "ask/views/SourcePill.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/Rise.h"
#include "design/TokenLabel.h"
#include "keep/KeepDock.h"
#include "keep/PanelController.h"
#include "keep/PanelView.h"
#include "keep/QuickAsk.h"
#include "keep/ScreenKeep.h"
#include "platform/NotificationCenter.h"
#include "platform/SingleInstance.h"
#include "seance/FakeNotificationSink.h"
#include "seance/FakeSeanceAudio.h"
#include "seance/QuietSeance.h"
#include "seance/Seance.h"
#include "seance/SeanceSnapshot.h"
#include "seance/screens/NotchController.h"
#include "seance/screens/NotchPanel.h"
#include "seance/screens/NotchPillView.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/PlaceView.h"
#include "shell/RootView.h"
#include "shell/SearchPalette.h"
#include "shell/SearchPaletteLayer.h"
#include "shell/SignInScreen.h"
#include "shell/TrayMenu.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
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
    // Answers "Leave" to "Leave your edit?", once it shows with the keys on "Keep editing".
    void leaveTheEdit() {
        const DialogHost* host = DialogHost::of(window->root());
        DialogCard* card = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            card = host->entries().isEmpty()
                       ? nullptr
                       : qobject_cast<DialogCard*>(host->entries().last().content.data());
            return card && card->titleLabel()->text() == "Leave your edit?";
        })) << "nothing said the change waits";
        MButton* keep = nullptr;
        MButton* leave = nullptr;
        for (MButton* b : card->findChildren<MButton*>()) {
            if (b->text() == "Leave")
                leave = b;
            else if (b->text() == "Keep editing")
                keep = b;
        }
        EXPECT_TRUE(spinUntil([&] { return keep && QApplication::focusWidget() == keep; }));
        click(leave);
    }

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

// While a dialog holds what was typed in it, the commands that would replace the screen wait for it and say
// so at once: Ctrl+N, Ctrl+, , the File menu, the tray's New chat and a link ask "Leave your edit?" with the
// keys on "Keep editing", which leaves the screen, the dialog, its text and its keys as they are; "Leave"
// closes the dialog and lets the change through. Search never opens the palette under a dialog, and asks
// nothing; a dialog that holds nothing gives way to Ctrl+N as before.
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
    const DialogHost* host = DialogHost::of(window->root());
    const auto leaveQuestion = [&]() -> DialogCard* {
        auto* card = host->entries().isEmpty()
                         ? nullptr
                         : qobject_cast<DialogCard*>(host->entries().last().content.data());
        return card && card->titleLabel()->text() == "Leave your edit?" ? card : nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int token = model().newChatToken();
        c.command();
        QCoreApplication::processEvents();
        EXPECT_EQ(model().place(), Place::tasks());
        EXPECT_EQ(model().newChatToken(), token);
        EXPECT_FALSE(window->root()->paletteLayer()->isOpen()) << "the palette opened under the dialog";
        const bool search = std::string(c.what) == "Ctrl+K";
        if (!search) {
            ASSERT_TRUE(spinUntil([&] { return leaveQuestion() != nullptr; }))
                << "nothing said the change waits";
            if (std::string(c.what) == "a link")
                break;
            QTest::keyClick(keys, Qt::Key_Escape);
            EXPECT_TRUE(spinUntil([&] { return !leaveQuestion() && !model().waitingPlace(); }));
        }
        EXPECT_TRUE(dialog.isPresented());
        EXPECT_TRUE(spinUntil([&] { return field->editor()->hasFocus(); })) << "the dialog lost the keys";
        EXPECT_EQ(field->text(), "Plan");
    }
    // Left, the dialog closes and lets the waiting link through.
    DialogCard* leave = leaveQuestion();
    ASSERT_TRUE(leave);
    for (MButton* b : leave->findChildren<MButton*>())
        if (b->text() == "Leave")
            click(b);
    ASSERT_TRUE(spinUntil([&] { return model().place() == Place::brain(); }));
    EXPECT_FALSE(dialog.isPresented());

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

// Every source of a change of place, each through the path a person or the desktop takes, while a dialog
// holds typed text: the screen stays, the dialog keeps its text, "Leave your edit?" asks at once, and the
// change happens once the dialog is left. The wait is in the app model's one writer of the place, so no
// source can pass it by; the table drives each source the app has, and any change of place that lands while
// the dialog holds, from whatever source, fails it. A reminder's Record starts recording at once, and of two
// changes asked while the dialog holds, the later one happens.
TEST_F(CommandsDisplay, EveryChangeOfPlaceWaitsForADialogHoldingTypedText) {
    service.on("GET", "/api/me", standin::Reply::json(200, shellProfile("member", R"(["context"])")));
    service.on("GET", "/api/chats/:id",
               standin::Reply::json(200, R"({"chat":{"id":"c7","title":"Desks","msgs":[]}})"));
    service.on(
        "POST", "/api/ask",
        standin::Reply::events({R"({"done":true,"text":"The studio.","chat":{"id":"c7","title":"Desks"},)"
                                R"("sources":[{"id":"m1","title":"Weekly sync"}]})"}));
    service.on("POST", "/api/brain", standin::Reply::json(200, R"({"memory":{"id":"k1"}})"));
    service.on("PUT", "/api/brain/k1/picture", standin::Reply::json(200, "{}"));
    QTemporaryDir runtime;
    SingleInstance instance(QDir(runtime.path()).filePath("nolvar.socket"));
    ASSERT_TRUE(instance.listen());
    start();
    QObject::connect(&instance, &SingleInstance::linkReceived, app.get(), &NolvarApp::receiveLink);
    // The desktop's notifications, as main() hands their activations to the app.
    FakeNotificationSink desktop;
    NotificationCenter notifications(clock, &desktop);
    notifications.setCategories(
        {{QStringLiteral("seance.reminder"), {{AppModel::recordAction, QStringLiteral("Record")}}}});
    QObject::connect(&notifications, &NotificationCenter::activated, app.get(), &NolvarApp::receiveTap);
    const auto tap = [&](const QVariantMap& userInfo, const QString& action) {
        const qsizetype shown = desktop.shown.size();
        notifications.add(
            {QStringLiteral("seance.u1.5"),
             {QStringLiteral("Standup"), QString(), true, QStringLiteral("seance.reminder"), userInfo},
             clock->now().addSecs(60)});
        clock->advance(60000);
        ASSERT_TRUE(spinUntil([&] { return desktop.shown.size() > shown; }));
        desktop.click(quint32(desktop.shown.size()), action);
    };
    NotchController& notch = engines->notch();
    notch.setReturn(&model(), [this] { app->openMain(); });
    notch.start();
    QuickAsk& quick = engines->quickAsk();
    quick.start(model(), [this] { app->openMain(); });
    // The panel with an answer that names its source, asked anew: shown again, the panel starts empty.
    const auto askInPanel = [&]() -> PanelView* {
        quick.show();
        auto* panel = dynamic_cast<PanelController*>(&quick.panel());
        if (!panel || !spinUntil([&] { return panel->isVisible(); }))
            return nullptr;
        quick.conversation().send(QStringLiteral("Which desks?"));
        if (!spinUntil([&] { return !quick.conversation().busy() && quick.conversation().id(); }))
            return nullptr;
        return panel->view();
    };
    ScreenKeep& keep = engines->screenKeep();
    keep.setGrabber([]() -> QCoro::Task<std::optional<ScreenKeep::Grab>> {
        QImage picture(240, 80, QImage::Format_RGB32);
        picture.fill(Qt::white);
        co_return ScreenKeep::Grab{Picked{QRectF(0, 0, 240, 80), QStringLiteral("Notes"), 0}, picture};
    });
    QWindow* keys = window->windowHandle();
    const auto press = [&](const char* sequence) {
        QTest::keySequence(keys, QKeySequence(QString::fromLatin1(sequence)));
    };
    // However a change of place comes, none lands while the window holds the user's input.
    int landedWhileHeld = 0;
    QObject watch;
    QObject::connect(&model(), &AppModel::placeChanged, &watch, [&] {
        if (window->holdsDialogChanges())
            ++landedWhileHeld;
    });

    struct Case {
        const char* what;
        std::function<void()> source;
        Place to;
        int newChats;
        // What happens at once all the same.
        std::function<bool()> atOnce;
    };
    const Case cases[] = {
        {"Ctrl+N", [&] { press("Ctrl+N"); }, Place::chat(), 1, {}},
        {"Ctrl+Shift+O", [&] { press("Ctrl+Shift+O"); }, Place::chat(), 1, {}},
        {"Ctrl+,", [&] { press("Ctrl+,"); }, Place::settings("account"), 0, {}},
        {"File, New chat", [&] { pick(fileMenu(), QStringLiteral("New chat")); }, Place::chat(), 1, {}},
        {"File, Settings",
         [&] { pick(fileMenu(), QStringLiteral("Settings…")); },
         Place::settings("account"),
         0,
         {}},
        {"the tray's New chat", [&] { pickFromTray("New chat"); }, Place::chat(), 1, {}},
        {"a link from a second launch",
         [&] {
             EXPECT_TRUE(await(SingleInstance::handOff(instance.path(), "tesquaar://brain")).value_or(false));
         },
         Place::brain(),
         0,
         {}},
        {"a reminder's Record",
         [&] {
             tap({{"uid", "u1"}, {"title", "Standup"}}, AppModel::recordAction);
         },
         Place::seance(), 0, [&] { return engines->seance().state().is(C::listening); }},
        {"a nudge",
         [&] {
             tap({{"nudge", "listening"}}, QStringLiteral("default"));
         },
         Place::seance(),
         0,
         {}},
        {"the pill's open",
         [&] {
             ASSERT_TRUE(spinUntil([&] { return notch.isShown(); }));
             NotchPillView* pill = notch.panel()->pill();
             // It stays above the windows, as a desktop keeps it; Xvfb has nobody to keep it there.
             notch.panel()->raise();
             // The pointer comes over the pill, which opens.
             ASSERT_TRUE(hoverOver(notch.panel(), {}, [&] { return pill->openness() == 1; }));
             QTest::mouseClick(pill, Qt::LeftButton, {}, QPoint(int(pill->pillRect().center().x()) - 60, 60));
         },
         Place::seance(),
         0,
         {}},
        {"quick ask's Open in window",
         [&] {
             PanelView* view = askInPanel();
             ASSERT_TRUE(view);
             click(view->openButton());
         },
         Place::chat("c7"),
         0,
         {}},
        {"a source in quick ask",
         [&] {
             PanelView* view = askInPanel();
             ASSERT_TRUE(view);
             clickFound([&]() -> QWidget* { return shownChild<SourcePill>(view); }, "the source");
         },
         Place::entry("m1"),
         0,
         {}},
        {"screen keep's open kept",
         [&] {
             keep.keep();
             ASSERT_TRUE(spinUntil([&] { return keep.step() == ScreenKeep::Step::card; }, 30000));
             KeepDock* dock = dynamic_cast<PanelController&>(quick.panel()).view()->keepDock();
             click(dock->keepButton());
             ASSERT_TRUE(spinUntil([&] { return keep.step() == ScreenKeep::Step::kept; }));
             click(dock->openButton());
         },
         Place::entry("k1"),
         0,
         {}},
    };

    // A dialog over the tasks with a name typed in it.
    const auto holdTyped = [&](std::unique_ptr<Dialog>& dialog, InputField*& field) {
        model().setPlace(Place::tasks());
        ASSERT_TRUE(spinUntil([&] { return mainView() && mainView()->isVisible(); }));
        activate();
        dialog = presentTypedDialog(&field);
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Dialog> dialog;
        InputField* field = nullptr;
        holdTyped(dialog, field);
        ASSERT_FALSE(HasFatalFailure());
        const int token = model().newChatToken();
        c.source();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(spinUntil([&] { return model().waitingPlace() == c.to; }));
        if (c.atOnce) {
            EXPECT_TRUE(spinUntil(c.atOnce)) << "what happens at once waited";
        }
        EXPECT_EQ(model().place(), Place::tasks());
        EXPECT_EQ(model().newChatToken(), token);
        EXPECT_TRUE(dialog->isPresented());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(field->text(), "Plan");

        // Left, the dialog lets the change through.
        leaveTheEdit();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(spinUntil([&] { return model().place() == c.to; }));
        EXPECT_FALSE(dialog->isPresented());
        EXPECT_EQ(model().newChatToken(), token + c.newChats);
        EXPECT_FALSE(model().waitingPlace());
    }

    // Of two changes asked meanwhile, the later one is what happens.
    std::unique_ptr<Dialog> dialog;
    InputField* field = nullptr;
    holdTyped(dialog, field);
    ASSERT_FALSE(HasFatalFailure());
    const int token = model().newChatToken();
    press("Ctrl+N");
    press("Ctrl+,");
    EXPECT_TRUE(spinUntil([&] { return model().waitingPlace() == Place::settings("account"); }));
    leaveTheEdit();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(spinUntil([&] { return model().place() == Place::settings("account"); }));
    EXPECT_EQ(model().newChatToken(), token);
    EXPECT_EQ(landedWhileHeld, 0);
}

// A question edited in place holds its words, with or without "Send the edited question?" over it, and so
// does the question before an answer is asked again: Ctrl+N, Ctrl+, , File ▸ New chat and a row of the
// palette wait, the thread, the edit and the keys stay. On the bare edit the window asks "Leave your edit?",
// and its Leave gives the edit up and the change happens; a guarding question declined takes the change
// that waited for it along, and the edit ended later opens nothing.
TEST_F(CommandsDisplay, AQuestionEditedInPlaceAndTheQuestionsGuardingTheThreadHoldIt) {
    const JSON msgs =
        JSON::array({JSON::object({{"role", "u"}, {"text", "What did we decide about the beta?"}}),
                     JSON::object({{"role", "m"}, {"text", "We ship the beta on Friday."}}),
                     JSON::object({{"role", "u"}, {"text", "Make a task of it"}}),
                     JSON::object({{"role", "m"}, {"text", "Done."}})});
    serveBetaChat(msgs);
    start();
    QWindow* keys = window->windowHandle();
    const auto press = [&](const char* sequence) {
        QTest::keySequence(keys, QKeySequence(QString::fromLatin1(sequence)));
    };
    const auto paletteRow = [&](const QString& id) {
        press("Ctrl+K");
        ASSERT_TRUE(spinUntil([&] { return window->root()->searching(); }));
        SearchPalette* palette = window->root()->paletteLayer()->palette();
        ASSERT_TRUE(spinUntil([&] { return palette->field()->hasFocus(); }));
        const QList<SearchPalette::Item> rows = palette->items();
        const auto at = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id == id; });
        ASSERT_NE(at, rows.end());
        const int index = int(at - rows.begin());
        while (palette->lit() < index)
            QTest::keyClick(keys, Qt::Key_Down);
        QTest::keyClick(keys, Qt::Key_Return);
    };
    enum class Hold { edit, editAsked, askAgain };
    struct Case {
        const char* what;
        Hold hold;
        std::function<void()> command;
        Place to;
        int newChats;
    };
    const Case cases[] = {
        {"Ctrl+N on an edit", Hold::edit, [&] { press("Ctrl+N"); }, Place::chat(), 1},
        {"Ctrl+, on an edit", Hold::edit, [&] { press("Ctrl+,"); }, Place::settings("account"), 0},
        {"File, New chat on an edit", Hold::edit, [&] { pick(fileMenu(), QStringLiteral("New chat")); },
         Place::chat(), 1},
        {"the palette's New task on an edit", Hold::edit, [&] { paletteRow("new-task"); }, Place::tasks(), 0},
        {"Ctrl+N on Send the edited question?", Hold::editAsked, [&] { press("Ctrl+N"); }, Place::chat(), 1},
        {"Ctrl+, on Send the edited question?", Hold::editAsked, [&] { press("Ctrl+,"); },
         Place::settings("account"), 0},
        {"File, New chat on Send the edited question?", Hold::editAsked,
         [&] { pick(fileMenu(), QStringLiteral("New chat")); }, Place::chat(), 1},
        {"Ctrl+N on Ask again?", Hold::askAgain, [&] { press("Ctrl+N"); }, Place::chat(), 1},
    };
    const QString edited = QStringLiteral("What did we decide about the beta? And the launch");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model().setPlace(Place::chat("c1"));
        ChatScreen* chat = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            chat = shownScreen<ChatScreen>();
            return chat && chat->conversation().messages().size() == 4 && chat->thread()->question(0);
        }));
        activate();
        // Both go when the thread is dropped.
        QPointer<ChatScreen> shown(chat);
        QPointer<QuestionView> question(chat->thread()->question(0));
        const DialogHost* host = DialogHost::of(window->root());
        if (c.hold != Hold::askAgain) {
            question->startEditing();
            ASSERT_TRUE(spinUntil([&] { return question->editor()->hasFocus(); }));
            for (const QChar letter : QStringLiteral(" And the launch"))
                QTest::keyClick(keys, letter.toLatin1());
            ASSERT_EQ(question->editor()->toPlainText(), edited);
        }
        if (c.hold == Hold::editAsked)
            click(question->sendButton());
        if (c.hold == Hold::askAgain) {
            AnswerView* first = nullptr;
            for (QWidget* row : chat->thread()->rows())
                if (auto* answer = qobject_cast<AnswerView*>(row); answer && answer->message().index == 1)
                    first = answer;
            ASSERT_TRUE(first && first->button("Ask again"));
            first->button("Ask again")->setFocus(Qt::TabFocusReason);
            QTest::keyClick(keys, Qt::Key_Space);
        }
        const bool asked = c.hold != Hold::edit;
        if (asked) {
            ASSERT_TRUE(spinUntil([&] { return host->entries().size() == 1; }));
        }
        const int token = model().newChatToken();

        c.command();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(spinUntil([&] { return model().waitingPlace() == c.to; }));
        EXPECT_EQ(model().place(), Place::chat("c1"));
        EXPECT_EQ(model().newChatToken(), token);
        EXPECT_TRUE(model().adding().isEmpty());
        ASSERT_TRUE(shown && shownScreen<ChatScreen>() == shown) << "the chat screen went";
        EXPECT_EQ(shown->conversation().messages().size(), 4);
        EXPECT_TRUE(spinUntil([&] { return host->entries().size() == 1; }));
        ASSERT_TRUE(question) << "the thread was dropped";
        if (c.hold != Hold::askAgain) {
            EXPECT_TRUE(question->isEditing());
            EXPECT_EQ(question->editor()->toPlainText(), edited);
        }
        EXPECT_TRUE(spinUntil([&] {
            QWidget* focused = QApplication::focusWidget();
            return focused && host->isAncestorOf(focused);
        })) << "the keys left what holds the input";

        // Given up: the question first, then the edit.
        if (c.hold == Hold::edit) {
            auto* leave = qobject_cast<DialogCard*>(host->entries().last().content.data());
            ASSERT_TRUE(leave);
            EXPECT_EQ(leave->titleLabel()->text(), "Leave your edit?");
            MButton* button = nullptr;
            for (MButton* b : leave->findChildren<MButton*>())
                if (b->text() == "Leave")
                    button = b;
            click(button);
        }
        if (asked) {
            QTest::keyClick(keys, Qt::Key_Escape);
            ASSERT_TRUE(spinUntil([&] { return host->entries().isEmpty(); }));
            EXPECT_TRUE(spinUntil([&] { return !model().waitingPlace(); }))
                << "the change outlived its question";
        }
        if (c.hold == Hold::editAsked) {
            EXPECT_EQ(model().place(), Place::chat("c1")) << "the change went while the edit still held";
            EXPECT_TRUE(question->isEditing());
            click(question->editor());
            ASSERT_TRUE(spinUntil([&] { return question->editor()->hasFocus(); }));
        }
        if (c.hold == Hold::editAsked) {
            QTest::keyClick(keys, Qt::Key_Escape);
            ASSERT_TRUE(spinUntil([&] { return !question->isEditing(); }));
        }
        if (asked) {
            EXPECT_FALSE(spinUntil([&] { return model().place() != Place::chat("c1"); }, 300))
                << "the change fired later";
            EXPECT_EQ(model().newChatToken(), token);
        } else {
            EXPECT_TRUE(spinUntil([&] { return model().place() == c.to; }));
            EXPECT_EQ(model().newChatToken(), token + c.newChats);
        }
    }
}
