// The app as a person meets it, on a real X server: signed out on the sign-in screen, signed in through the
// browser's callback (a second launch of the app), the sidebar with the recent chats, the palette on Ctrl+K,
// and a second launch with a link routed in the first. Screenshots land in the build folder.

#include "ask/screens/Welcome.h"
#include "client/AppInfo.h"
#include "client/TokenStore.h"
#include "design/BrandText.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/Fonts.h"
#include "design/MButton.h"
#include "design/Palette.h"
#include "design/RailRow.h"
#include "design/TokenLabel.h"
#include "platform/BrowserOpener.h"
#include "platform/SingleInstance.h"
#include "session/AppModel.h"
#include "session/ProfileCache.h"
#include "session/WebSheet.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/NolvarApp.h"
#include "shell/PaletteList.h"
#include "shell/Rail.h"
#include "shell/RecentList.h"
#include "shell/RootView.h"
#include "shell/SearchPalette.h"
#include "shell/SearchPaletteLayer.h"
#include "shell/SignInScreen.h"
#include "shell/Theme.h"

#include "support/DesktopPlayer.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusFrame>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

void picture(QWidget* widget, const QString& name) {
    saveShot(widget, "", name);
}

// The canvas behind a view shown on its own.
class Canvas : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::canvas.on(this));
    }
};

// A pseudo-terminal as a child's error output: the child sees a terminal, the test reads what it wrote.
class Terminal {
public:
    Terminal() {
        m_main = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_main < 0 || ::grantpt(m_main) != 0 || ::unlockpt(m_main) != 0)
            return;
        m_side = ::open(::ptsname(m_main), O_RDWR | O_NOCTTY);
        ::fcntl(m_main, F_SETFL, ::fcntl(m_main, F_GETFL) | O_NONBLOCK);
    }
    ~Terminal() {
        for (int fd : {m_main, m_side})
            if (fd >= 0)
                ::close(fd);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool valid() const { return m_main >= 0 && m_side >= 0; }
    // Makes the terminal the error output of `process`, once started.
    void beErrorOutputOf(QProcess& process) const {
        process.setChildProcessModifier([fd = m_side] { ::dup2(fd, STDERR_FILENO); });
    }
    QString read() const {
        QByteArray said;
        char chunk[512];
        for (ssize_t n; (n = ::read(m_main, chunk, sizeof chunk)) > 0;)
            said.append(chunk, n);
        return QString::fromLocal8Bit(said);
    }

private:
    int m_main = -1;
    int m_side = -1;
};

} // namespace

// Signed out at the start: the test signs in, or gives the device token itself.
class AppDisplay : public StandInWindowFixture {
protected:
    void SetUp() override {
        token.clear();
        StandInWindowFixture::SetUp();
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // A later launch of the app with a link, started by the desktop with `startupId` when given; true when
    // it handed the link over and ended.
    bool secondLaunch(const QString& link, const QString& startupId = {}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("DESKTOP_STARTUP_ID");
        env.remove("XDG_ACTIVATION_TOKEN");
        if (!startupId.isEmpty())
            env.insert("DESKTOP_STARTUP_ID", startupId);
        process.setProcessEnvironment(env);
        process.start(NOLVAR_BINARY, {link});
        bool finished = false;
        QObject::connect(&process, &QProcess::finished, [&] { finished = true; });
        // A launch of the whole app, which starts slowly on a loaded machine.
        const bool ended = spinUntil([&] { return finished; }, 3 * patientMs);
        if (!ended)
            process.kill();
        return ended && process.exitCode() == 0;
    }

    // A later launch on this test's display (not offscreen), its error output left to the caller.
    void startLaterLaunch(QProcess& process, const QString& link) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(env);
        process.start(NOLVAR_BINARY, {link});
    }

    QTemporaryDir runtime;
};

TEST_F(AppDisplay, SignInSidebarPaletteAndLinks) {
    SingleInstance instance(QDir(runtime.path()).filePath("nolvar.socket"));
    ASSERT_TRUE(instance.listen());
    // Signed out: the sign-in screen.
    Start start;
    start.signedIn = false;
    start.screens = false;
    start.activate = false;
    startApp(start);
    NolvarApp& app = *this->app;
    QObject::connect(&instance, &SingleInstance::linkReceived, &app, &NolvarApp::receiveLink);
    QObject::connect(&instance, &SingleInstance::activated, &app, &NolvarApp::openMain);
    MainWindow& window = app.window();
    EXPECT_EQ(window.objectName(), "main");
    EXPECT_EQ(window.windowTitle(), "Nolvar");
    EXPECT_EQ(window.size(), MainWindow::defaultSize);
    ASSERT_TRUE(spinUntil([&] { return app.model().phase() == AppModel::Phase::signedOut; }));
    ASSERT_TRUE(window.root()->signInScreen());
    QTest::qWait(100);
    picture(&window, "sign-in.png");

    // Sign in: the browser gets the door page, and the service's callback arrives as a second launch.
    service.on("POST", "/app/auth/redeem", standin::Reply::json(200, R"({"token":"tok-new"})"));
    service.on("GET", "/api/me", standin::Reply::json(200, shellProfile("admin")));
    service.on("GET", "/api/chats", standin::Reply::json(200, shellRecents));
    SignInScreen* screen = window.root()->signInScreen();
    QTest::mouseClick(screen->signInButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return browser.opened.size() == 1; }));
    EXPECT_TRUE(screen->busy());
    ASSERT_TRUE(secondLaunch("tesquaar://auth?code=c-1"));
    ASSERT_TRUE(spinUntil([&] { return app.model().phase() == AppModel::Phase::signedIn; }));
    EXPECT_EQ(store->items.value(TokenStore::deviceTokenKey), "tok-new");

    // The sidebar with the recent chats from the service.
    MainView* view = window.root()->mainView();
    ASSERT_TRUE(view);
    Rail* rail = view->rail();
    ASSERT_TRUE(spinUntil([&] { return rail->recentList()->chats().size() == 2; }));
    EXPECT_EQ(rail->recentList()->chats()[0].title, "Quarterly plan");
    EXPECT_EQ(rail->width(), MainView::railWidth);
    QTest::qWait(100);
    picture(&window, "main-light.png");
    storeTheme("dark");
    QTest::qWait(50);
    picture(&window, "main-dark.png");
    storeTheme("light");

    // Ctrl+K opens the palette; typing searches once after a pause; Return opens the result.
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window, 2000))
        QApplication::setActiveWindow(&window);
    service.on(
        "GET", "/api/search",
        standin::Reply::json(
            200, R"({"results":[{"kind":"chat","id":"c9","title":"Roadmap review","snippet":"Q3 plan"}]})"));
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return window.root()->searching(); }));
    SearchPalette* palette = window.root()->paletteLayer()->palette();
    ASSERT_TRUE(palette);
    ASSERT_TRUE(spinUntil([&] { return palette->field()->hasFocus(); }));
    QTest::qWait(50);
    picture(&window, "palette.png");
    const int before = service.count("GET", "/api/search");
    QTest::keyClicks(palette->field(), "roa");
    ASSERT_TRUE(spinUntil([&] { return palette->results().size() == 1; }));
    QTest::qWait(250);
    EXPECT_EQ(service.count("GET", "/api/search"), before + 1);
    picture(&window, "palette-results.png");
    const auto rows = palette->items();
    const auto at = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.id == "chatc9"; });
    ASSERT_NE(at, rows.end());
    for (auto i = rows.begin(); i != at; ++i)
        QTest::keyClick(palette->field(), Qt::Key_Down);
    QTest::keyClick(palette->field(), Qt::Key_Return);
    EXPECT_FALSE(window.root()->searching());
    EXPECT_EQ(app.model().place(), Place::chat("c9"));

    // The second Ctrl+K closes what the first opened.
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(window.root()->searching());
    QTest::keyClick(window.root()->paletteLayer()->palette()->field(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(window.root()->searching());

    // A second launch with a link routes it here.
    ASSERT_TRUE(secondLaunch("tesquaar://tasks"));
    ASSERT_TRUE(spinUntil([&] { return app.model().place() == Place::tasks(); }));
    EXPECT_TRUE(rail->navigationRows()[1]->isActive());

    // Closing keeps the app; a plain second launch shows the window again, made anew.
    window.close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(secondLaunch(""));
    ASSERT_TRUE(spinUntil([&] { return window.isVisible() && window.root(); }));
    ASSERT_TRUE(spinUntil([&] { return app.bootsFinished() == 2; }));
    EXPECT_FALSE(window.root()->searching());
}

// The startup id the window carries on the X server, as xprop reads it; empty when none.
QString startupIdOf(QWidget* window) {
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window->winId()), "_NET_STARTUP_ID"});
    if (!xprop.waitForFinished(5000))
        return {};
    // _NET_STARTUP_ID(UTF8_STRING) = "…"
    const QString said = QString::fromUtf8(xprop.readAllStandardOutput());
    const qsizetype from = said.indexOf('"');
    return from < 0 ? QString() : said.mid(from + 1, said.lastIndexOf('"') - from - 1);
}

// A sign-in or a connector's authorisation ends in the browser, which then has the keys: the callback a later
// launch hands over brings the window forward, shown again if it was closed meanwhile, with the startup id
// the desktop gave that launch, so a window manager lets it take the keys from the browser.
TEST_F(AppDisplay, TheWindowComesForwardAfterTheBrowser) {
    if (QStandardPaths::findExecutable("xprop").isEmpty())
        GTEST_SKIP() << "xprop reads the window's startup id";
    SingleInstance instance(QDir(runtime.path()).filePath("nolvar.socket"));
    ASSERT_TRUE(instance.listen());
    Start start;
    start.signedIn = false;
    start.screens = false;
    startApp(start);
    QObject::connect(&instance, &SingleInstance::linkReceived, app.get(), &NolvarApp::receiveLink);
    QObject::connect(&instance, &SingleInstance::activated, app.get(), &NolvarApp::openMain);
    ASSERT_TRUE(spinUntil([&] { return model().phase() == AppModel::Phase::signedOut; }));
    service.on("POST", "/app/auth/redeem", standin::Reply::json(200, R"({"token":"tok-new"})"));

    // The browser's window, which takes the keys as the page opens.
    QWidget browserWindow;
    browserWindow.setWindowTitle("Browser");
    browserWindow.resize(600, 400);
    browserWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browserWindow, patientMs));

    // The connector's flow, as its screen waits for the browser.
    std::optional<WebSheet::Ending> connectorEnded;
    auto authorise = [&]() -> QCoro::Task<> {
        const QUrl connect(service.origin() + "/app/connect/figma");
        auto opening = model().sheet().open(connect);
        connectorEnded = co_await std::move(opening);
    };
    std::optional<QCoro::Task<>> connectorFlow;

    struct Case {
        const char* what;
        // Starts the flow that waits for the browser.
        std::function<void()> begin;
        QString link;
        bool closeWindow;
        // The flow took the callback.
        std::function<bool()> ended;
    };
    const Case cases[] = {
        {"a sign-in",
         [&] {
             click(window->root()->signInScreen()->signInButton());
             ASSERT_TRUE(spinUntil([&] { return browser.opened.size() == 1; }));
         },
         "tesquaar://auth?code=c-1", false, [&] { return model().phase() == AppModel::Phase::signedIn; }},
        {"a connector's authorisation, the window closed meanwhile",
         [&] {
             connectorFlow.emplace(authorise());
             ASSERT_TRUE(spinUntil([&] { return model().sheet().waiting(); }));
         },
         "tesquaar://connect?state=s-1&code=c-2", true,
         [&] { return connectorEnded && connectorEnded->kind == WebSheet::Ending::Kind::callback; }},
    };
    int launch = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.begin();
        ASSERT_FALSE(HasFatalFailure());
        if (c.closeWindow) {
            window->close();
            ASSERT_TRUE(spinUntil([&] { return !window->isVisible(); }));
        }
        browserWindow.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&browserWindow, patientMs));
        ASSERT_FALSE(window->isActiveWindow());

        ++launch;
        const QString startupId = QStringLiteral("xdg-open-%1-test_TIME%2").arg(launch).arg(5000 + launch);
        ASSERT_TRUE(secondLaunch(c.link, startupId));
        ASSERT_TRUE(spinUntil(c.ended, 10000)) << "the flow never took the callback";
        EXPECT_TRUE(spinUntil([&] { return window->isVisible() && window->isActiveWindow(); }, patientMs))
            << "the window stayed behind the browser";
        EXPECT_EQ(startupIdOf(window).toStdString(), startupId.toStdString());
    }
}

// On a computer without a browser, xdg-open starts and then ends in failure: the sign-in screen says so
// instead of waiting, and every other page the app opens says so in a toast.
TEST_F(AppDisplay, WithoutABrowserSignInAndPagesSaySo) {
    DesktopPlayer desktop;
    desktop.play("sleep 0.5; exit 3");
    Start start;
    start.signedIn = false;
    start.screens = false;
    start.configure = [](NolvarApp& app) { app.model().setPageOpener(&BrowserOpener::open); };
    startApp(start);
    ASSERT_TRUE(spinUntil([&] { return model().phase() == AppModel::Phase::signedOut; }));
    SignInScreen* screen = window->root()->signInScreen();
    ASSERT_TRUE(screen);
    click(screen->signInButton());
    const QString noBrowser = "No web browser could be opened on this computer.";
    ASSERT_TRUE(spinUntil([&] { return screen->error() == noBrowser; }, 10000))
        << screen->waitingText().toStdString();
    EXPECT_FALSE(screen->busy());
    EXPECT_TRUE(screen->waitingText().isEmpty());
    EXPECT_TRUE(desktop.handed().contains("/app/auth/door")) << desktop.handed().toStdString();
    shootBoth("sign-in", "no-browser");

    // The footer's pages say so in a toast.
    QAbstractButton* terms =
        shownChild<QAbstractButton>(screen, [](QAbstractButton* b) { return b->text() == "Terms"; });
    click(terms);
    ASSERT_TRUE(spinUntil([&] { return hasToast(noBrowser); }, 10000)) << toastTexts().toStdString();
    EXPECT_TRUE(desktop.handed().endsWith("/terms")) << desktop.handed().toStdString();
    shootBoth("sign-in", "no-browser-toast");
}

// While the browser is awaited, the ring around Cancel, reached by the keys, stays clear of the waiting
// sentence wrapped above it.
TEST_F(AppDisplay, TheRingAroundCancelClearsTheWaitingSentence) {
    Start start;
    start.signedIn = false;
    start.screens = false;
    start.configure = [](NolvarApp& app) {
        app.model().setPageOpener([](const QUrl&) -> QCoro::Task<bool> { co_return true; });
    };
    startApp(start);
    ASSERT_TRUE(spinUntil([&] { return model().phase() == AppModel::Phase::signedOut; }));
    SignInScreen* screen = window->root()->signInScreen();
    ASSERT_TRUE(screen);
    click(screen->signInButton());
    ASSERT_TRUE(spinUntil([&] { return screen->busy() && !screen->waitingText().isEmpty(); }));
    auto* cancel = shownChild<MButton>(
        screen, [](MButton* b) { return b->accessibleName() == QLatin1String("Cancel"); });
    auto* sentence =
        shownChild<TokenLabel>(screen, [&](TokenLabel* l) { return l->text() == screen->waitingText(); });
    ASSERT_TRUE(cancel && sentence);
    // Reached by the keys, wherever they were: the ring is drawn only for them.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    for (int i = 0; i < 6 && QApplication::focusWidget() != cancel; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), cancel);
    QFocusFrame* ring = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        ring = shownChild<QFocusFrame>(window);
        return ring && ring->geometry().contains(cancel->mapTo(ring->parentWidget(), QPoint(0, 0)));
    }));
    const QRect ringRect(ring->mapTo(window, QPoint(0, 0)), ring->size());
    const QRect sentenceRect(sentence->mapTo(window, QPoint(0, 0)), sentence->size());
    EXPECT_FALSE(ringRect.intersects(sentenceRect))
        << "ring top " << ringRect.top() << " sentence bottom " << sentenceRect.bottom();
    shootBoth("sign-in", "waiting-cancel");
}

// A later launch whose link the running app cannot take says why where someone reads it: on the terminal it
// was started from, ending at once; started with no terminal (by a browser), in a box that comes forward with
// the keys, and ends once it is closed.
TEST_F(AppDisplay, ALaterLaunchSaysWhyItsLinkIsRefusedWhereSomeoneReadsIt) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool reads the window with the keys";
    SingleInstance instance(QDir(runtime.path()).filePath("nolvar.socket"));
    ASSERT_TRUE(instance.listen());
    Start start;
    start.signedIn = false;
    start.screens = false;
    startApp(start);
    ASSERT_TRUE(spinUntil([&] { return model().phase() == AppModel::Phase::signedOut; }));
    const QString link = "tesquaar://chat/c1\nopen tesquaar://chat/c2";
    const QString why = "Nolvar can't open this link: it has line breaks.";

    {
        SCOPED_TRACE("from a terminal");
        Terminal terminal;
        ASSERT_TRUE(terminal.valid());
        QProcess process;
        terminal.beErrorOutputOf(process);
        startLaterLaunch(process, link);
        const bool ended = spinUntil([&] { return process.state() == QProcess::NotRunning; }, 3 * patientMs);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        EXPECT_TRUE(ended) << "it waits on a box nobody may see";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_TRUE(terminal.read().contains(why));
    }
    {
        SCOPED_TRACE("with no terminal");
        QProcess process;
        startLaterLaunch(process, link);
        const QString pid = QString::number(process.processId());
        const bool boxHasTheKeys = spinUntil(
            [&] {
                return readXTool("xdotool", {"getwindowfocus", "getwindowpid"}) == pid;
            },
            3 * patientMs);
        EXPECT_TRUE(boxHasTheKeys) << "the window with the keys is "
                                   << readXTool("xdotool", {"getwindowfocus"}).value_or("none").toStdString();
        if (boxHasTheKeys)
            runXTool("xdotool", {"key", "Return"});
        const bool ended = spinUntil([&] { return process.state() == QProcess::NotRunning; }, 3 * patientMs);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_TRUE(QString::fromLocal8Bit(process.readAllStandardError()).contains(why));
    }
}

// "About Nolvar" opens the app's own dialog over the window, its title whole, and its button closes it.
TEST_F(AppDisplay, TheAboutBoxIsTheAppsOwnDialog) {
    Start start;
    start.signedIn = false;
    start.screens = false;
    startApp(start);
    ASSERT_TRUE(spinUntil([&] { return model().phase() == AppModel::Phase::signedOut; }));
    window->action("about")->trigger();
    Dialog* about = window->aboutBox();
    ASSERT_TRUE(about);
    DialogHost* host = DialogHost::of(window->root());
    ASSERT_TRUE(host);
    ASSERT_TRUE(spinUntil([&] { return host->topId() == about->id() && about->card()->isVisible(); }));
    BrandLabel* title = about->card()->titleLabel();
    EXPECT_EQ(title->text(), "About Nolvar");
    EXPECT_GE(title->width(), title->sizeHint().width()) << "the title is cut";
    QStringList texts;
    for (TokenLabel* label : about->card()->findChildren<TokenLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Your assistant for the working day.")) << texts.join(" | ").toStdString();
    shootBoth("about", "about", 500);
    MButton* ok = shownChild<MButton>(about->card(), [](MButton* b) { return b->text() == "OK"; });
    click(ok);
    ASSERT_TRUE(spinUntil([&] { return host->entries().isEmpty(); }));
}

TEST_F(AppDisplay, WelcomeCard) {
    store->items.insert(TokenStore::deviceTokenKey, "tok-1");
    service.on("GET", "/api/me", standin::Reply::json(200, shellProfile("member", "[]", true)));
    AppModel model(clock);
    ASSERT_TRUE(awaitVoid(model.boot()));
    ASSERT_EQ(model.phase(), AppModel::Phase::signedIn);
    service.on(
        "GET", "/api/connectors",
        standin::Reply::json(
            200,
            R"({"connectors":[{"kind":"slack","label":"Slack","available":1,"can_edit":1,"connected":true},)"
            R"({"kind":"notion","label":"Notion","available":1,"can_edit":1}]})"));
    Canvas canvas;
    canvas.resize(760, 320);
    auto* layout = new QVBoxLayout(&canvas);
    layout->setContentsMargins(40, 40, 40, 40);
    auto* welcome = new Welcome(model);
    layout->addWidget(welcome);
    layout->addStretch();
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas, patientMs));
    ASSERT_TRUE(spinUntil([&] { return welcome->connectors().size() == 2; }));
    QTest::qWait(100);
    picture(&canvas, "welcome.png");
}

// Both programs read their command line as desktop programs do, with no display to connect to (over ssh, in
// a script): --help prints the usage and --version the version, and an unknown option says so and ends with
// 2; neither starts. Qt's own options are Qt's, with their values: with them the program starts (and listens
// for later launches). Started with no display at all, or with one where nothing answers, it says so in one
// line and ends with 1; with the display there but Qt's X plugin failing to load (a library it needs is
// broken), the one line is Qt's own.
TEST(CommandLine, OwnOptionsAreReadWithoutADisplayAndQtsAreLeftToQt) {
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString styleSheet = files.filePath("look.qss");
    {
        QFile file(styleSheet);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("QWidget { }\n");
    }
    // A library the X plugin loads, broken: the plugin is found and fails to load.
    const QString brokenLibraries = files.filePath("broken");
    ASSERT_TRUE(QDir().mkpath(brokenLibraries));
    {
        QFile library(brokenLibraries + "/libQt6XcbQpa.so.6");
        ASSERT_TRUE(library.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* program;
        QStringList arguments;
        // None: the program starts.
        std::optional<int> exitCode;
        QString said; // on the standard output with 0, on the error output else
        // Set in the environment, DISPLAY kept; else a program that ends has no display at all.
        QStringList environment = {};
    };
    const QString noXPlugin =
        QStringLiteral("Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found.\n");
    const Case cases[] = {
        {NOLVAR_BINARY, {"--help"}, 0, "[options] [link]"},
        {NOLVAR_BINARY, {"--bogus"}, 2, "nolvar: Unknown option 'bogus'."},
        {NOLVAR_BINARY, {"--version"}, 0, "nolvar " + appShortVersion() + "\n"},
        {NOLVAR_BINARY, {"-reverse", "-platformtheme", "gtk3", "-stylesheet", styleSheet}, std::nullopt, {}},
        {NOLVAR_BINARY, {"-qmljsdebugger", "port:3768", "-style", "Fusion"}, std::nullopt, {}},
        // No display to start on: one line, and an exit rather than an abort.
        {NOLVAR_BINARY,
         {},
         1,
         "nolvar: no display could be opened (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"},
        {NOLVAR_WIDGETS_BINARY, {"--help"}, 0, "--gallery"},
        {NOLVAR_WIDGETS_BINARY, {"--version"}, 0, "nolvar-widgets " + appShortVersion() + "\n"},
        {NOLVAR_WIDGETS_BINARY, {"--bogus"}, 2, "nolvar-widgets: Unknown option 'bogus'."},
        {NOLVAR_WIDGETS_BINARY,
         {"--gallery", "--reverse", "-platformtheme", "gtk3", "-stylesheet=" + styleSheet},
         std::nullopt,
         {}},
        {NOLVAR_WIDGETS_BINARY,
         {"--gallery"},
         1,
         "nolvar-widgets: no display could be opened (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"},
        {NOLVAR_BINARY,
         {},
         1,
         "nolvar: no display could be opened (DISPLAY is \":4747\").\n",
         {"DISPLAY=:4747", "QT_QPA_PLATFORM=xcb"}},
        {NOLVAR_BINARY,
         {},
         1,
         "nolvar: " + noXPlugin,
         {"QT_QPA_PLATFORM=xcb", "LD_LIBRARY_PATH=" + brokenLibraries}},
        {NOLVAR_WIDGETS_BINARY,
         {"--gallery"},
         1,
         "nolvar-widgets: " + noXPlugin,
         {"QT_QPA_PLATFORM=xcb", "LD_LIBRARY_PATH=" + brokenLibraries}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + (" " + c.arguments.join(' ')).toStdString());
        QTemporaryDir runtime;
        ASSERT_TRUE(runtime.isValid());
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("XDG_CONFIG_HOME", runtime.filePath("config"));
        env.insert("XDG_DATA_HOME", runtime.filePath("data"));
        env.insert("XDG_CACHE_HOME", runtime.filePath("cache"));
        if (!c.environment.isEmpty()) {
            env.remove("WAYLAND_DISPLAY");
            for (const QString& setting : c.environment)
                env.insert(setting.section('=', 0, 0), setting.section('=', 1));
        } else if (c.exitCode) {
            env.remove("DISPLAY");
            env.remove("WAYLAND_DISPLAY");
            env.remove("QT_QPA_PLATFORM");
        } else {
            env.insert("QT_QPA_PLATFORM", "offscreen");
        }
        process.setProcessEnvironment(env);
        process.start(QString::fromUtf8(c.program), c.arguments);
        if (!c.exitCode) {
            // Started: it listens for later launches, and has not ended.
            const QString socket =
                runtime.filePath(QFileInfo(QString::fromUtf8(c.program)).fileName() + ".socket");
            const bool started =
                spinUntil([&] { return QFile::exists(socket) || process.state() == QProcess::NotRunning; },
                          3 * patientMs);
            EXPECT_TRUE(started && process.state() != QProcess::NotRunning)
                << "it did not start: " << process.readAllStandardOutput().toStdString()
                << process.readAllStandardError().toStdString();
            process.kill();
            process.waitForFinished();
            continue;
        }
        // A program that started instead of reading its options never ends by itself.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "it started instead of ending";
            continue;
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), *c.exitCode);
        const QString said = QString::fromUtf8(*c.exitCode == 0 ? process.readAllStandardOutput()
                                                                : process.readAllStandardError());
        EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        if (*c.exitCode == 1) {
            EXPECT_EQ(said.toStdString(), c.said.toStdString());
        }
    }
}
