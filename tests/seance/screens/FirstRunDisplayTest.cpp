// A new user's first run, as the README leads them through it, in the app's real main window on a real X
// server against the real stand-in service: sign in through a browser that follows the door page and hands
// the returned link to the desktop with xdg-open, whose handler (the app's desktop entry, installed as
// scripts/run.sh installs it) is a second launch of the real app; then a séance in the default language,
// a spoken file heard through the real recognition, Stop and Send.

#include "app/AppEngines.h"
#include "client/API.h"
#include "client/Track.h"
#include "design/Fonts.h"
#include "design/MButton.h"
#include "design/RailRow.h"
#include "platform/NotificationCenter.h"
#include "platform/SingleInstance.h"
#include "platform/sound/PocketSphinxTranscriber.h"
#include "platform/sound/WavFileBackend.h"
#include "seance/Lexicon.h"
#include "seance/QuietSeance.h"
#include "seance/Seance.h"
#include "seance/SeanceAudioEngine.h"
#include "seance/SeanceSessionPort.h"
#include "seance/SeanceSnapshot.h"
#include "seance/screens/ListeningBar.h"
#include "seance/screens/SeanceBar.h"
#include "seance/screens/SeanceRailRow.h"
#include "seance/screens/SeanceScreen.h"
#include "seance/screens/TranscriptPanel.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "session/AppModel.h"
#include "session/CalendarPort.h"
#include "session/ProfileCache.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/NolvarApp.h"
#include "shell/PlaceView.h"
#include "shell/Rail.h"
#include "shell/RootView.h"
#include "shell/SignInScreen.h"
#include "shell/Theme.h"
#include "support/Await.h"
#include "support/DoorBrowser.h"
#include "support/MainWindowFixture.h"
#include "support/MemoryTokenStore.h"
#include "support/SpokenAudio.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using C = SeanceState::Case;

class FirstRunDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        for (const char* folder : {"data", "config", "runtime"})
            ASSERT_TRUE(QDir(home.path()).mkpath(folder));
        QFile::setPermissions(path("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // The app's desktop entry in a private applications folder, made the handler of the scheme.
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", path("data"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        install.setProcessEnvironment(env);
        install.start("bash", {QStringLiteral(NOLVAR_SOURCE_DIR) + "/scripts/install-desktop-entry.sh",
                               QStringLiteral(NOLVAR_BINARY)});
        ASSERT_TRUE(install.waitForFinished(30000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

        // Nothing known yet: no settings, no profile, no token; the real stand-in on a new database.
        QSettings().clear();
        ProfileCache::remove();
        API::setTokenStore(store);
        Track::shared().reset();
        std::string error;
        service = service::ServiceApp::create(path("state.db").toStdString(), error);
        ASSERT_TRUE(service) << error;
        ASSERT_TRUE(service->start(0, error)) << error;
        qputenv("NOLVAR_ORIGIN", QByteArray::fromStdString(service->origin()));

        // A voice reading on the microphone, silence on the computer's sound.
        ASSERT_EQ(speak(home, "me", meVoice, meSentences).size(), size_t(meSentences.size()));
        ASSERT_TRUE(runTool(
            "sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", path("quiet.wav"), "trim", "0", "1"}));
        WavFileBackend::Options files;
        files.microphone = path("me.wav");
        files.audio = path("quiet.wav");
        files.pace = 1;
        SeanceAudioEngine::Parts parts;
        parts.backend = std::make_shared<WavFileBackend>(files);
        parts.transcribers = {
            std::make_shared<PocketSphinxTranscriber>(PocketSphinxTranscriber::defaultRoots()), nullptr};
        static NoMeeting calendar;
        engineParts.seance = quietSeance(std::make_shared<SeanceAudioEngine>(std::move(parts)), calendar,
                                         path("seance-en-cours.json"));
        engineParts.calendarPort = &calendar;

        registerFonts();
        storeTheme("light");
    }

    void TearDown() override {
        if (engines) {
            Seance& seance = engines->seance();
            if (!seance.state().is(C::idle) && !seance.state().is(C::failed))
                awaitVoid(seance.teardown(), 60000);
            seance.clear();
        }
        SeanceSnapshot::remove(path("seance-en-cours.json"));
        app.reset();
        engines.reset();
        instance.reset();
        service.reset();
        Track::shared().reset();
        ProfileCache::remove();
        QSettings().clear();
        qunsetenv("NOLVAR_ORIGIN");
    }

    QString path(const QString& name) const { return home.filePath(name); }

    // The browser: it loads the door page, submits its form as the page's script does, and hands the link it
    // is sent to the desktop. Gives the link, empty when the door failed.
    QString followDoor(const QUrl& door) {
        return QString::fromStdString(test::followDoor(service->port(), door));
    }

    // xdg-open on a desktop without GNOME or KDE, a plain window manager: its generic path reads the
    // handler of the link's scheme from the private folders and runs the entry's Exec line itself. No
    // browser stands behind it, so only the app's entry can take the link.
    void openOnTheDesktop(const QString& link) {
        auto* opener = new QProcess(qApp);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* desktop : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "XDG_SESSION_DESKTOP",
                                    "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID",
                                    "LXQT_SESSION_CONFIG", "DESKTOP", "BROWSER"})
            env.remove(desktop);
        env.insert("BROWSER", "false");
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", path("data"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_RUNTIME_DIR", path("runtime"));
        // The second launch only hands the link over; it needs no window.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        opener->setProcessEnvironment(env);
        QObject::connect(opener, &QProcess::finished, opener, [this, opener](int code) {
            openerExit = code;
            openerOutput = opener->readAllStandardError();
            opener->deleteLater();
        });
        opener->start("xdg-open", {link});
    }

    QTemporaryDir home;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    std::unique_ptr<service::ServiceApp> service;
    std::unique_ptr<SingleInstance> instance;
    AppEngines::Parts engineParts;
    std::unique_ptr<AppEngines> engines;
    std::unique_ptr<NolvarApp> app;
    std::optional<int> openerExit;
    QByteArray openerOutput;
};

TEST_F(FirstRunDisplay, SignInThroughTheBrowserThenRecordAndSendASeance) {
    // The app as main() makes it, listening where a second launch of this user finds it.
    instance = std::make_unique<SingleInstance>(QDir(path("runtime")).filePath("nolvar.socket"));
    ASSERT_TRUE(instance->listen());
    engines = std::make_unique<AppEngines>(std::move(engineParts));
    app = std::make_unique<NolvarApp>(Scheduler::system(), engines->screens());
    engines->install(*app);
    QObject::connect(instance.get(), &SingleInstance::linkReceived, app.get(), &NolvarApp::receiveLink);
    app->openMain();
    MainWindow* window = &app->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, patientMs));
    ASSERT_TRUE(spinUntil([&] { return app->model().phase() == AppModel::Phase::signedOut; }));
    SignInScreen* signIn = window->root()->signInScreen();
    ASSERT_TRUE(signIn);
    EXPECT_TRUE(signIn->waitingText().isEmpty());

    QList<QUrl> opened;
    QString callback;
    app->model().setPageOpener([&](const QUrl& url) -> QCoro::Task<bool> {
        opened << url;
        // The browser works after the app has handed the page over.
        QTimer::singleShot(300, qApp, [&, url] {
            callback = followDoor(url);
            if (!callback.isEmpty())
                openOnTheDesktop(callback);
        });
        co_return true;
    });
    click(signIn->signInButton());
    ASSERT_TRUE(spinUntil([&] { return signIn->busy() && !signIn->waitingText().isEmpty(); }));
    EXPECT_EQ(signIn->waitingText(),
              "Continue in your browser. Nolvar carries on here once you're signed in.");
    saveShot(window, "seance", "first-run-sign-in-waiting-light.png");
    ASSERT_TRUE(spinUntil([&] { return app->model().phase() == AppModel::Phase::signedIn; }, 30000))
        << "xdg-open: " << (openerExit ? *openerExit : -1) << " " << openerOutput.toStdString();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].path(), "/app/auth/door");
    EXPECT_TRUE(callback.startsWith("tesquaar://auth?code=")) << callback.toStdString();
    ASSERT_TRUE(spinUntil([&] { return openerExit.has_value(); }, 10000));
    EXPECT_EQ(*openerExit, 0) << openerOutput.toStdString();
    EXPECT_EQ(store->items.value(TokenStore::deviceTokenKey).size(), 43);
    // A new account is welcomed.
    ASSERT_TRUE(app->model().me());
    EXPECT_TRUE(app->model().me()->welcome);

    // A séance in the language it starts with: this computer's model speaks English, not French.
    ASSERT_TRUE(
        spinUntil([&] { return window->root()->mainView() && window->root()->mainView()->isVisible(); }));
    Rail* rail = window->root()->mainView()->rail();
    auto* row = qobject_cast<SeanceRailRow*>(rail->seanceRow());
    ASSERT_TRUE(row);
    click(row->row());
    ASSERT_TRUE(spinUntil([&] { return app->model().place() == Place::seance(); }));
    auto screen = [&] {
        return qobject_cast<SeanceScreen*>(window->root()->mainView()->placeView()->screen());
    };
    ASSERT_TRUE(spinUntil([&] { return screen() != nullptr; }));
    Seance& seance = engines->seance();
    EXPECT_EQ(seance.language(), SeanceLanguage::english);
    EXPECT_FALSE(QSettings().contains("seance.language"));
    SeanceBar* bar = screen()->bar();
    click(bar->startButton());
    ASSERT_TRUE(spinUntil([&] { return seance.state().is(C::listening); }, 60000))
        << seance.state().message().toStdString();

    // Heard as it is spoken; the first sentence too.
    TranscriptPanel* panel = screen()->sidePanel();
    const QStringList firstWords = words(meSentences[0]);
    ASSERT_TRUE(spinUntil(
        [&] {
            return recall(firstWords, words(seance.transcriptText(false))) >= 0.5 &&
                   panel->rowTexts().size() >= 2;
        },
        60000))
        << seance.transcriptText(false).toStdString();
    saveShot(window, "seance", "first-run-seance-listening-light.png");

    click(bar->listeningBar()->stopButton());
    ASSERT_TRUE(spinUntil([&] { return seance.state().is(C::idle); }, 60000));
    ASSERT_TRUE(seance.hasUnsent());
    click(bar->sendButton());
    ASSERT_TRUE(spinUntil([&] { return !seance.hasUnsent() && seance.lines().isEmpty(); }, 60000))
        << seance.state().message().toStdString();

    // The stand-in keeps it as the newest entry of the Brain (beside the entries it was seeded with).
    const auto rows = service->database().query("SELECT title, text FROM brain ORDER BY rowid DESC LIMIT 1");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u) << "place " << app->model().place().route().toStdString() << " toasts "
                                << app->model().toasts().items().size();
    const QString kept = QString::fromStdString(service::Database::text((*rows)[0][1]));
    EXPECT_GE(recall(firstWords, words(kept)), 0.5) << kept.toStdString();
    storeTheme("dark");
    saveShot(window, "seance", "first-run-sent-dark.png");
    storeTheme("light");
}
