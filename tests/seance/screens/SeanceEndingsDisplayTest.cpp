// How a séance ends, in the app's real main window on a real X server, on an audio engine the test drives:
// a delete confirmed while a stop is still finishing the transcript, and the app quitting while it records.

#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/IconButton.h"
#include "design/MButton.h"
#include "platform/NotificationCenter.h"
#include "seance/FakeSeanceAudio.h"
#include "seance/QuietSeance.h"
#include "seance/Seance.h"
#include "seance/SeanceSnapshot.h"
#include "seance/screens/FooterButton.h"
#include "seance/screens/GrowingTextEdit.h"
#include "seance/screens/NotchController.h"
#include "seance/screens/NotchPanel.h"
#include "seance/screens/NotchPillView.h"
#include "seance/screens/SeanceBar.h"
#include "seance/screens/SeanceRailRow.h"
#include "seance/screens/SeanceScreen.h"
#include "seance/screens/TranscriptPanel.h"
#include "shell/TrayMenu.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using C = SeanceState::Case;

namespace {

class SeanceEndingsDisplay : public StandInWindowFixture {
protected:
    void SetUp() override {
        StandInWindowFixture::SetUp();
        service.on("GET", "/api/lexicon", standin::Reply::json(200, R"({"words":[],"corrections":[]})"));
        audio = std::make_shared<FakeSeanceAudio>();
        engineParts.seance = quietSeance(audio, noMeeting, snapshotPath());
        // The snapshot's delayed write waits for the test's clock.
        engineParts.seance.scheduler = clock;
        engineParts.calendarPort = &noMeeting;
        launch();
    }

    void launch() {
        Start start;
        start.ports = true;
        startApp(start);
    }

    void TearDown() override {
        audio->finishGate->set(true);
        Seance& seance = engines->seance();
        if (!seance.state().is(C::idle) && !seance.state().is(C::failed))
            awaitVoid(seance.teardown());
        StandInWindowFixture::TearDown();
    }

    QString snapshotPath() const { return dir.filePath("seance-en-cours.json"); }
    Seance& seance() const { return engines->seance(); }
    SeanceScreen* screen() const { return shownScreen<SeanceScreen>(); }
    NotificationCenter& notifications() const { return *engineParts.seance.notifications; }
    bool pending(const QString& identifier) const {
        for (const auto& request : notifications().pendingRequests())
            if (request.identifier == identifier)
                return true;
        return false;
    }

    void openSeance() {
        auto* row = qobject_cast<SeanceRailRow*>(rail()->seanceRow());
        ASSERT_TRUE(row);
        click(row->row());
        ASSERT_TRUE(spinUntil([&] { return screen() != nullptr; }));
    }

    // Opens the séance place from the sidebar and starts listening with its button.
    SeanceScreen* startListening() {
        openSeance();
        SeanceScreen* shown = screen();
        if (!shown)
            return nullptr;
        click(shown->bar()->startButton());
        EXPECT_TRUE(spinUntil([&] { return seance().state().is(C::listening); }));
        return shown;
    }

    QTemporaryDir dir;
    NoMeeting noMeeting;
    std::shared_ptr<FakeSeanceAudio> audio;
};

} // namespace

// A delete confirmed while the stop is still finishing waits for the stop: the channels' last lines, the
// snapshot the stop writes and its "Not sent yet." all go with the séance, before "Deleted" shows.
TEST_F(SeanceEndingsDisplay, ADeleteConfirmedWhileTheStopFinishesErasesEverythingItBrings) {
    struct Case {
        const char* name;
        std::function<void(SeanceScreen*)> stop;
    };
    const Case cases[] = {
        {"Ctrl+.", [&](SeanceScreen*) { QTest::keyClick(window, Qt::Key_Period, Qt::ControlModifier); }},
        {"the pill's Stop",
         [&](SeanceScreen*) {
             NotchController& notch = engines->notch();
             ASSERT_TRUE(spinUntil([&] { return notch.isShown(); }));
             // The pointer comes over the pill, which opens and offers its Stop.
             QTest::mouseMove(notch.panel(), notch.panel()->rect().center());
             ASSERT_TRUE(spinUntil([&] { return notch.panel()->pill()->openness() == 1; }));
             QTest::mouseClick(notch.panel()->pill()->stopButton(), Qt::LeftButton);
         }},
    };
    engines->notch().setReturn(&model(), [this] { app->openMain(); });
    engines->notch().start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio->holdFinish = QStringLiteral("Me");
        audio->finishGate = Latch<bool>::make();
        SeanceScreen* shown = startListening();
        ASSERT_TRUE(shown);
        audio->channel("Me")->handler("the budget is approved", true, 1, 3);
        click(shown->notesField());
        QTest::keyClicks(shown->notesField(), "Call the printer");

        click(shown->moreButton());
        pick(shown->moreMenu(), "Delete");
        ASSERT_TRUE(spinUntil([&] { return shown->isDeleting(); }));
        c.stop(shown);
        ASSERT_TRUE(spinUntil([&] { return seance().state().is(C::finishing); }));
        EXPECT_EQ(shown->bar()->face(), SeanceBar::Face::waiting);
        MButton* confirm = footerButton(shown->deleteDialog(), "Delete");
        ASSERT_TRUE(spinUntil([&] { return confirm && confirm->isVisible(); }));
        click(confirm);
        ASSERT_TRUE(spinUntil([&] { return !shown->isDeleting(); }));

        // The microphone's last words arrive as its channel finishes; then the stop ends.
        audio->channel("Me")->handler("see you on Monday", true, 4, 6);
        audio->finishGate->set(true);
        ASSERT_TRUE(spinUntil([&] { return hasToast("Deleted"); })) << toastTexts().toStdString();
        EXPECT_TRUE(seance().state().is(C::idle));
        EXPECT_TRUE(seance().lines().isEmpty());
        EXPECT_TRUE(seance().notes().isEmpty());
        EXPECT_FALSE(seance().hasUnsent());
        EXPECT_FALSE(QFile::exists(snapshotPath()));
        EXPECT_FALSE(pending("nudge.tosend"));
        EXPECT_TRUE(shown->sidePanel()->rowTexts().isEmpty());
        EXPECT_EQ(shown->bar()->face(), SeanceBar::Face::start);
        clearToasts();
    }
}

// A call the far side never spoke in names the user on its lines while it records; stopped, its lines stand
// without a side, as the text sent has them.
TEST_F(SeanceEndingsDisplay, ACallTheFarSideNeverSpokeInShowsNoSidesOnceStopped) {
    seance().setCaptureSystemAudio(true);
    SeanceScreen* shown = startListening();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->showsSidePanel()) << "the main window is wide enough for the transcript";
    TranscriptPanel* panel = shown->sidePanel();
    audio->channel("Me")->handler("the budget is approved", true, 1, 3);
    audio->channel("Me")->handler("see you on Monday", true, 4, 6);
    EXPECT_EQ(panel->rowTexts(),
              QStringList({"00:01 | Ada | the budget is approved", "00:04 | Ada | see you on Monday"}));

    QTest::keyClick(window, Qt::Key_Period, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return seance().state().is(C::idle); }));
    EXPECT_EQ(panel->rowTexts(),
              QStringList({"00:01 | the budget is approved", "00:04 | see you on Monday"}));
    EXPECT_EQ(seance().uploadBody("Call")["transcript"].text(),
              "00:01 the budget is approved\n00:04 see you on Monday");
    shootBoth("seance", "main-window-call-stopped-one-side");
}

// Signing out ends the séance's time on this computer for that account: recording or stopped and unsent,
// it stops and goes from the window. Another account who signs in finds an empty séance, sends nothing of
// it and sees nothing of it; the first account, back, finds it with its lines and notes.
TEST_F(SeanceEndingsDisplay, SigningOutTakesTheSeanceAwayUntilItsAccountIsBack) {
    struct Case {
        const char* name;
        bool stopFirst;
    };
    const Case cases[] = {{"signed out while recording", false}, {"signed out with it stopped", true}};
    std::string bea = shellProfile("member", "[]", false, "Bea Moreau");
    bea.replace(bea.find("acc-1"), 5, "acc-2");
    bea.replace(bea.find("ada@example.com"), 15, "bea@example.com");
    service.on("POST", "/api/auth/signout", standin::Reply::json(200, R"({"ok":true})"));
    service.on("POST", "/api/brain", standin::Reply::json(200, R"({"memory":{"id":"m9"}})"));
    const auto signInAs = [&](const std::string& profile, const QString& token) {
        store->items.insert(TokenStore::deviceTokenKey, token);
        service.on("GET", "/api/me", standin::Reply::json(200, profile));
        ASSERT_TRUE(awaitVoid(model().boot()));
        ASSERT_EQ(model().phase(), AppModel::Phase::signedIn);
        ASSERT_TRUE(spinUntil([&] { return mainView() && mainView()->isVisible(); }));
    };
    const auto transcript = [&] {
        QStringList texts;
        for (const auto& line : seance().lines())
            texts << line.text;
        return texts;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeanceScreen* shown = startListening();
        ASSERT_TRUE(shown);
        audio->channel("Me")->handler("the budget is approved", true, 1, 3);
        click(shown->notesField());
        QTest::keyClicks(shown->notesField(), "Call the printer");
        if (c.stopFirst) {
            QTest::keyClick(window, Qt::Key_Period, Qt::ControlModifier);
            ASSERT_TRUE(spinUntil([&] { return seance().hasUnsent(); }));
        }

        ASSERT_TRUE(awaitVoid(model().signOut()));
        ASSERT_TRUE(spinUntil([&] { return seance().state().is(C::idle); }));
        EXPECT_TRUE(transcript().isEmpty());
        EXPECT_EQ(seance().notes(), "");
        EXPECT_FALSE(seance().hasUnsent());
        EXPECT_FALSE(pending("nudge.tosend"));

        // Another account: an empty séance, to record its own.
        signInAs(bea, QStringLiteral("tok-2"));
        openSeance();
        shown = screen();
        ASSERT_TRUE(shown);
        ASSERT_TRUE(spinUntil([&] { return shown->isVisible(); }));
        EXPECT_EQ(shown->notesField()->toPlainText(), "");
        EXPECT_TRUE(shown->sidePanel()->rowTexts().isEmpty());
        EXPECT_EQ(shown->bar()->face(), SeanceBar::Face::start);
        EXPECT_FALSE(seance().hasUnsent());
        if (!c.stopFirst)
            shootBoth("seance", "another-account-finds-no-seance");
        EXPECT_EQ(service.count("POST", "/api/brain"), 0);
        ASSERT_TRUE(awaitVoid(model().signOut()));

        // The first account, back, finds it whole.
        signInAs(shellProfile(), QStringLiteral("tok-1"));
        openSeance();
        shown = screen();
        ASSERT_TRUE(shown);
        EXPECT_EQ(transcript(), QStringList{"the budget is approved"});
        EXPECT_EQ(seance().notes(), "Call the printer");
        EXPECT_TRUE(seance().hasUnsent());
        EXPECT_EQ(shown->notesField()->toPlainText(), "Call the printer");
        EXPECT_EQ(shown->sidePanel()->rowTexts().size(), 1);

        // Gone before the next case.
        SeanceSnapshot::remove(snapshotPath());
        seance().clear();
        clearToasts();
    }
}

// The ways a person quits the app.
struct Quit {
    const char* name;
    std::function<void(NolvarApp&, MainWindow*)> run;
};

void PrintTo(const Quit& quit, std::ostream* out) {
    *out << quit.name;
}

class SeanceQuitDisplay : public SeanceEndingsDisplay, public ::testing::WithParamInterface<Quit> {};

// Quitting while a séance records writes at once every final line and every note, also those of its last
// two seconds, and the next launch brings the séance back with them.
TEST_P(SeanceQuitDisplay, QuittingWhileRecordingKeepsEveryLineAndNoteForTheNextLaunch) {
    SeanceScreen* shown = startListening();
    ASSERT_TRUE(shown);
    audio->channel("Me")->handler("the budget is approved", true, 1, 3);
    clock->advance(2000);
    ASSERT_TRUE(QFile::exists(snapshotPath()));
    audio->channel("Them")->handler("and the printer waits", true, 4, 6);
    click(shown->notesField());
    QTest::keyClicks(shown->notesField(), "Call the printer");

    QTimer tooLong;
    tooLong.setSingleShot(true);
    QObject::connect(&tooLong, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    tooLong.start(15000);
    QTimer::singleShot(0, window, [&] { GetParam().run(*app, window); });
    EXPECT_EQ(QApplication::exec(), 0) << "the app did not quit";
    tooLong.stop();

    const auto kept = SeanceSnapshot::load(snapshotPath());
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->lines.size(), 2);
    EXPECT_EQ(kept->lines[1].text, "and the printer waits");
    EXPECT_EQ(kept->notes, "Call the printer");

    // The next launch: the séance comes back unsent, with both sides named.
    app.reset();
    engines.reset();
    launch();
    EXPECT_TRUE(seance().hasUnsent());
    EXPECT_EQ(seance().notes(), "Call the printer");
    openSeance();
    EXPECT_EQ(screen()->sidePanel()->rowTexts(), QStringList({"00:01 | Ada | the budget is approved",
                                                              "00:04 | Other side | and the printer waits"}));
    EXPECT_EQ(screen()->notesField()->toPlainText(), "Call the printer");
    EXPECT_EQ(screen()->bar()->face(), SeanceBar::Face::actions);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SeanceQuitDisplay,
    ::testing::Values(Quit{"CtrlQ",
                           [](NolvarApp&, MainWindow* window) {
                               QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
                           }},
                      Quit{"TrayQuit",
                           [](NolvarApp& app, MainWindow*) {
                               for (QAction* action : app.tray().menu()->actions())
                                   if (action->text() == QStringLiteral("Quit Nolvar"))
                                       action->trigger();
                           }},
                      Quit{"SessionEnd", [](NolvarApp&, MainWindow*) { ::raise(SIGTERM); }}),
    [](const ::testing::TestParamInfo<Quit>& info) { return std::string(info.param.name); });
