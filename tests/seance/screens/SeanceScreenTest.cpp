/*
 * Runs the séance screen, its bar, transcript panel, level meter and rail row as real widgets,
 * then compares what they show with what the séance, the audio log, the test service, the settings
 * and the clipboard hold. The screen tests share the fixture's objects: they script the audio or
 * the service first, act through a button, menu or key, and then read the widgets back. Two kinds
 * of time are at work: clock->advance moves the séance's own clock by hand, while test::spinUntil
 * lets the event loop run until a state change, reply or animation has landed. Checks placed
 * straight after an action, with no wait between, therefore test what happens at once. The wording
 * and meter tests at the level of plain functions need no window and work from tables.
 */
#include "ScreenFixture.h"
#include "client/Settings.h"

#include "design/Compact.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/FocusRing.h"
#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/NoticeLine.h"
#include "design/RailRow.h"
#include "design/TextArea.h"
#include "design/TokenLabel.h"
#include "seance/SeanceSnapshot.h"
#include "seance/screens/FactChip.h"
#include "seance/screens/GrowingTextEdit.h"
#include "seance/screens/LevelBars.h"
#include "seance/screens/ListeningBar.h"
#include "seance/screens/SeanceBar.h"
#include "seance/screens/SeanceRailRow.h"
#include "seance/screens/SeanceScreen.h"
#include "seance/screens/TranscriptPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <thread>

using namespace nolvar;
using C = SeanceState::Case;

namespace {

// Adds to the shared fixture what the screen tests repeat: putting a screen in the window,
// clicking, finding buttons and menu entries by their text, and scripting the reply to a send.
class SeanceScreenTest : public test::ScreenFixture {
protected:
    // The window is the parent of the screen, so tests do not delete it. With no margins the
    // screen is exactly as wide as the window, which the 819 and 820 pixel checks depend on. The
    // host is raised after the screen is added, because a widget added later would otherwise lie
    // above it and take the clicks meant for its dialogs.
    SeanceScreen* showScreen(int width = 1100) {
        auto* screen = new SeanceScreen(*app, *seance, clock, window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        window->resize(width, 760);
        window->show();
        host->raise();
        QCoreApplication::processEvents();
        return screen;
    }

    // A failed ASSERT returns from this helper alone, so the calling test goes on after it. The
    // null check comes first because lookups such as footerButton may return nullptr. The click
    // lands in the middle of the widget, through Qt's normal mouse handling.
    static void click(QWidget* widget) {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(widget->isVisible());
        ASSERT_TRUE(widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    // The footer button of a dialog with this title.
    static MButton* footerButton(Dialog* dialog, const QString& title) {
        // Searches the whole tree under the card and returns the first button whose text matches
        // exactly, or nullptr when there is none.
        for (MButton* button : dialog->card()->findChildren<MButton*>())
            if (button->text() == title)
                return button;
        return nullptr;
    }

    // Searches depth first: an entry is compared before its submenu is entered, so a submenu's own
    // title wins over an entry inside it. The text must match exactly, and nullptr means that no
    // level of the menu has it.
    static QAction* action(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions()) {
            if (a->text() == text)
                return a;
            if (a->menu())
                if (QAction* inner = action(a->menu(), text))
                    return inner;
        }
        return nullptr;
    }

    // Sets what the service answers to a send, so it has to run before the click on Send. A later
    // call scripts the next answer, as when a failed send is tried again. The delay holds the
    // reply back long enough for a test to look at the screen while it is saving.
    void scriptBrain(const std::string& body, int status = 200, int delayMs = 0) {
        standin::Reply reply = standin::Reply::json(status, body);
        reply.delayMs = delayMs;
        service.on("POST", "/api/brain", reply);
    }
};

} // namespace

// The whole run of a séance through the screen's own controls, with pictures of its three looks.
TEST_F(SeanceScreenTest, RecordsTakesNotesStopsAndSendsThroughTheScreen) {
    SeanceScreen* screen = showScreen();
    SeanceBar* bar = screen->bar();
    EXPECT_EQ(bar->face(), SeanceBar::Face::start);
    EXPECT_EQ(screen->sidePanel()->emptyText(), "No transcript yet.");
    EXPECT_FALSE(screen->moreButton());
    shoot(window.get(), "screen-idle-light");
    setDark(window.get(), true);
    shoot(window.get(), "screen-idle-dark");
    setDark(window.get(), false);

    click(bar->startButton());
    // Starting finishes through the event loop, so the click alone does not bring the listening
    // state; the checks below need this wait.
    ASSERT_TRUE(test::spinUntil([&] { return seance->state().is(C::listening); }));
    EXPECT_EQ(bar->face(), SeanceBar::Face::listening);
    EXPECT_TRUE(screen->moreButton());
    EXPECT_EQ(screen->kicker()->color(), Palette::brandText);
    // What is being captured and in which language is fixed while listening, so both chips are
    // locked. After a failed start they open again.
    EXPECT_FALSE(screen->languageChip()->isEnabled());
    EXPECT_FALSE(screen->whereChip()->isEnabled());
    EXPECT_EQ(screen->sidePanel()->emptyText(), "Nothing heard yet.");

    // The level meter follows the microphone.
    LevelBars* meter = bar->listeningBar()->meter();
    EXPECT_EQ(LevelBars::litCount(meter->level()), 0);
    // The level reaches the meter on ticks of the clock and climbs in steps. A level of 0.5 lights
    // five bars once reached, so the first reading has to lie between 1 and 4 for the second to be
    // higher.
    audio->channel("Me")->level = 0.5f;
    clock->advance(100);
    const int first = LevelBars::litCount(meter->level());
    clock->advance(100);
    EXPECT_GT(first, 0);
    EXPECT_GT(LevelBars::litCount(meter->level()), first);
    EXPECT_EQ(bar->listeningBar()->timeLabel()->text(), "00:00");
    // The two steps of 100 ms above count as well: 100 + 100 + 4800 = 5000 ms, which reads 00:05.
    clock->advance(4800);
    EXPECT_EQ(bar->listeningBar()->timeLabel()->text(), "00:05");

    // Lines appear in the panel; call capture is on, so each shows its side.
    hear("Them", "Hello everyone, thanks for joining.", 1.2, 3.5);
    hear("Me", "Let's start with the budget for the spring launch.", 4.0, 6.5);
    // The false marks words that may still change. They go to the preview and not to the rows, and
    // as they are never completed here, they are also absent from the transcript sent below.
    audio->channel("Them")->handler("and the second point is", false, 7, 8);
    // A row shows the second in which its line began, with the fraction cut: 1.2 gives 00:01. With
    // no account name loaded, "Me" is shown as "You".
    EXPECT_EQ(screen->sidePanel()->rowTexts(),
              QStringList({"00:01 | Other side | Hello everyone, thanks for joining.",
                           "00:04 | You | Let's start with the budget for the spring launch."}));
    EXPECT_EQ(screen->sidePanel()->previewTexts(), QStringList({"and the second point is"}));
    EXPECT_FALSE(screen->sidePanel()->emptyText());

    // Notes typed while listening carry the time they were written.
    screen->titleField()->setFocus();
    QTest::keyClicks(screen->titleField(), "Spring launch");
    EXPECT_EQ(seance->typedTitle(), "Spring launch");
    screen->notesField()->setFocus();
    QTest::keyClicks(screen->notesField(), "Budget approved");
    EXPECT_EQ(seance->notes(), "Budget approved");
    // Fifteen keystrokes leave one marked note, because they make one line. The clock has not
    // moved since the 5000 ms above, hence 5.0 seconds.
    ASSERT_EQ(seance->markedNotes().size(), 1);
    EXPECT_DOUBLE_EQ(seance->markedNotes()[0].t, 5.0);
    shoot(window.get(), "screen-listening-light");
    setDark(window.get(), true);
    shoot(window.get(), "screen-listening-dark");
    setDark(window.get(), false);

    // Stop with Ctrl+. ; the content waits to be sent.
    QTest::keyClick(screen->notesField(), Qt::Key_Period, Qt::ControlModifier);
    ASSERT_TRUE(test::spinUntil([&] { return seance->state().is(C::idle); }));
    // The notes give up the focus when the séance stops; another test checks that it goes to Send.
    EXPECT_FALSE(screen->notesField()->hasFocus());
    EXPECT_EQ(bar->face(), SeanceBar::Face::actions);
    EXPECT_EQ(screen->sidePanel()->rowTexts().size(), 2);

    // The identifier in the reply decides where the app goes after the send: "m-42" opens that
    // entry.
    scriptBrain(R"({"memory":{"id":"m-42","summary_state":"done"}})");
    click(bar->sendButton());
    ASSERT_TRUE(test::spinUntil([&] { return app->place() == Place::entry("m-42"); }));
    const auto sent = service.last("POST", "/api/brain");
    ASSERT_TRUE(sent);
    const JSON body = JSON::parse(QString::fromStdString(sent->body));
    EXPECT_EQ(body.member("title").text(), "Spring launch");
    EXPECT_EQ(body.member("notes").text(), "Budget approved");
    // The text sent keeps the channel names "Them" and "Me", where the panel shows "Other side"
    // and "You". Lines are joined by a line break, with none after the last.
    EXPECT_EQ(body.member("transcript").text(),
              "00:01 Them: Hello everyone, thanks for joining.\n"
              "00:04 Me: Let's start with the budget for the spring launch.");
    // A send that succeeds empties the séance, and the bar and both fields follow it back to the
    // start.
    EXPECT_EQ(seance->state(), SeanceState(C::idle));
    EXPECT_TRUE(seance->lines().isEmpty());
    EXPECT_EQ(bar->face(), SeanceBar::Face::start);
    EXPECT_TRUE(screen->titleField()->toPlainText().isEmpty());
    EXPECT_TRUE(screen->notesField()->toPlainText().isEmpty());
}

TEST_F(SeanceScreenTest, DeleteAsksFirstThenErasesEverything) {
    // English differs from the French a new séance starts with, so the language check at the end
    // can tell a kept choice from a reset one.
    seance->setLanguage(SeanceLanguage::english);
    SeanceScreen* screen = showScreen();
    startListening();
    hear("Me", "Something worth keeping", 1, 2);
    screen->notesField()->setFocus();
    QTest::keyClicks(screen->notesField(), "A note");
    // Written by hand so that there is certainly a file on disk, which makes its absence after the
    // deletion mean something.
    seance->saveSnapshot();
    ASSERT_TRUE(QFile::exists(snapshotPath()));

    QAction* remove = action(screen->moreMenu(), "Delete");
    ASSERT_TRUE(remove);
    EXPECT_TRUE(remove->isEnabled());
    // The entry opens the question and erases nothing yet; the state and the lines change only
    // after the dialog's own Delete.
    remove->trigger();
    EXPECT_TRUE(screen->isDeleting());
    EXPECT_EQ(host->topId(), screen->deleteDialog()->id());

    // Cancel keeps everything.
    click(footerButton(screen->deleteDialog(), "Cancel"));
    EXPECT_FALSE(screen->isDeleting());
    EXPECT_EQ(seance->state(), SeanceState(C::listening));

    remove->trigger();
    click(footerButton(screen->deleteDialog(), "Delete"));
    EXPECT_FALSE(screen->isDeleting());
    // The dialog closes at once, but the running capture has to be finished before the lines go,
    // so the erasing is waited for.
    ASSERT_TRUE(test::spinUntil([&] { return seance->lines().isEmpty(); }));
    EXPECT_EQ(seance->state(), SeanceState(C::idle));
    EXPECT_TRUE(seance->notes().isEmpty());
    EXPECT_TRUE(screen->notesField()->toPlainText().isEmpty());
    EXPECT_FALSE(QFile::exists(snapshotPath()));
    // A call has two channels, "Me" and "Them", and deleting finishes both.
    EXPECT_EQ(audio->log.filter("finish").size(), 2);
    ASSERT_EQ(app->toasts().items().size(), 1);
    EXPECT_EQ(app->toasts().items()[0].text, "Deleted");
    EXPECT_FALSE(app->toasts().items()[0].danger);
    // Deleting removes the content of the séance and leaves its settings: the language and the
    // call capture stay as chosen.
    EXPECT_EQ(seance->language(), SeanceLanguage::english);
    EXPECT_TRUE(seance->captureSystemAudio());
    EXPECT_EQ(screen->bar()->face(), SeanceBar::Face::start);
    // Nothing may reach the brain on this path. Other requests are allowed, which is why the send
    // is counted by its own address.
    EXPECT_TRUE(service.requests().empty() || service.count("POST", "/api/brain") == 0);
}

TEST_F(SeanceScreenTest, AFailedStartShowsItsSentenceAboveTheButtons) {
    // Has to be refused before the click, since the start is what meets the refusal.
    audio->micGranted = false;
    SeanceScreen* screen = showScreen();
    click(screen->bar()->startButton());
    ASSERT_TRUE(test::spinUntil([&] { return seance->state().is(C::failed); }));
    SeanceBar* bar = screen->bar();
    EXPECT_EQ(bar->message(), "No access to the microphone.");
    EXPECT_EQ(bar->messageLabel()->color(), Palette::danger);
    EXPECT_EQ(bar->face(), SeanceBar::Face::start);
    EXPECT_TRUE(screen->languageChip()->isEnabled());
    shoot(window.get(), "screen-failed-light");
    setDark(window.get(), true);
    shoot(window.get(), "screen-failed-dark");
    setDark(window.get(), false);

    // Notes written beside a failed start are offered for sending rather than a new start.
    screen->notesField()->setFocus();
    // The face depends on content as well as on state: the séance is still failed and has no
    // lines, yet typed notes are enough to bring Delete and Send.
    QTest::keyClicks(screen->notesField(), "Kept");
    EXPECT_EQ(bar->face(), SeanceBar::Face::actions);
}

// A capture that stops by itself while listening stops the séance, which keeps what it heard, says so in
// the warning colour above Delete and Send, and leaves "Not sent yet." waiting; a report that comes after
// the stop changes nothing.
TEST_F(SeanceScreenTest, ACaptureThatStopsByItselfStopsTheSeanceAndSaysSo) {
    SeanceScreen* screen = showScreen();
    startListening();
    hear("Them", "the printer waits", 1, 3);
    const QString sentence = "The capture stopped: The sound server went away. What was heard is kept.";
    // The stream reports from a thread of its own.
    std::thread([&] { audio->onStop(sentence); }).join();
    ASSERT_TRUE(test::spinUntil([&] { return seance->state().is(C::idle); }));
    // The first three entries were logged by the start and are skipped. The order matters: the
    // capture stops before the two channels are finished.
    EXPECT_EQ(audio->log.mid(3), QStringList({"capture stop", "finish Me", "finish Them"}));
    EXPECT_EQ(seance->interrupted(), sentence);
    EXPECT_EQ(seance->lines().size(), 1);
    SeanceBar* bar = screen->bar();
    EXPECT_EQ(bar->message(), sentence);
    EXPECT_FALSE(bar->messageLabel()->isHidden());
    EXPECT_EQ(bar->messageLabel()->color(), Palette::warning);
    EXPECT_EQ(bar->face(), SeanceBar::Face::actions);
    // The reminder is posted on its own path and may arrive after the idle state, so it gets a
    // wait of its own.
    ASSERT_TRUE(test::spinUntil([&] { return !centre->pendingRequests().isEmpty(); }));
    const auto pending = centre->pendingRequests();
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].identifier, "nudge.tosend");
    EXPECT_EQ(pending[0].content.body, "Not sent yet.");

    std::thread([&] { audio->onStop("The capture stopped: again. What was heard is kept."); }).join();
    // The report is on the main thread's queue by now.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(seance->interrupted(), sentence);
    // Three entries from the start and three from the stop make 6. A second stop would have added
    // more.
    EXPECT_EQ(audio->log.size(), 6);
}

TEST_F(SeanceScreenTest, AFailedSendKeepsTheSeanceAndShowsWhy) {
    SeanceScreen* screen = showScreen();
    startListening();
    hear("Me", "Keep me", 1, 2);
    ASSERT_TRUE(test::awaitVoid(seance->stop()));
    // The 300 ms delay keeps the séance in its saving state while the checks below run.
    scriptBrain(R"({"error":"The brain is full."})", 500, 300);

    click(screen->bar()->sendButton());
    ASSERT_TRUE(test::spinUntil([&] { return seance->state().is(C::saving); }));
    EXPECT_EQ(screen->bar()->face(), SeanceBar::Face::waiting);
    EXPECT_EQ(screen->bar()->waitingLabel()->text(), "Keeping the séance");
    // While the séance is being saved, the fields and Delete are locked, so its content cannot be
    // edited or erased under the request.
    EXPECT_FALSE(screen->titleField()->isEnabled());
    EXPECT_FALSE(screen->notesField()->isEnabled());
    EXPECT_FALSE(action(screen->moreMenu(), "Delete")->isEnabled());

    ASSERT_TRUE(test::spinUntil([&] { return seance->state().is(C::idle); }));
    // The sentence comes word for word from the "error" member of the reply. The state goes back
    // to idle, not to failed, and the line is kept, so Send is offered again.
    EXPECT_EQ(screen->error(), "The brain is full.");
    EXPECT_EQ(screen->bar()->message(), "The brain is full.");
    EXPECT_EQ(screen->bar()->face(), SeanceBar::Face::actions);
    EXPECT_EQ(seance->lines().size(), 1);
    EXPECT_EQ(app->place(), Place::chat());

    // With no identifier in the reply the Brain opens; the error is gone.
    scriptBrain(R"({"memory":{"summary_state":"done","title":"x"}})");
    click(screen->bar()->sendButton());
    // Checked without waiting: the old error goes when the new send begins, not when its reply
    // arrives.
    EXPECT_FALSE(screen->error());
    ASSERT_TRUE(test::spinUntil([&] { return app->place() == Place::brain(); }));
}

TEST_F(SeanceScreenTest, TheTranscriptSitsBesideTheNotesOnlyWhenWide) {
    // 819 is the widest narrow layout; one pixel more, further down, makes the screen wide.
    SeanceScreen* screen = showScreen(819);
    EXPECT_FALSE(screen->isWide());
    EXPECT_FALSE(screen->sidePanel()->isVisible());
    EXPECT_EQ(screen->transcriptButton()->label(), "Transcript");
    click(screen->transcriptButton());
    // In the narrow layout the button opens a dialog and not the side panel. That is a look and
    // not a choice about the layout, so no setting is stored.
    EXPECT_TRUE(screen->isReading());
    EXPECT_FALSE(settings::seanceTranscript.isStored());
    EXPECT_FALSE(screen->dialogPanel()->hasHeading());
    screen->readingDialog()->dismiss();

    window->resize(820, 760);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->isWide());
    EXPECT_TRUE(screen->sidePanel()->isVisible());
    EXPECT_TRUE(screen->sidePanel()->hasHeading());
    EXPECT_EQ(screen->transcriptButton()->label(), "Hide the transcript");
    EXPECT_TRUE(screen->transcriptButton()->isActive());
    EXPECT_EQ(screen->sidePanelProgress(), 1);

    // The toggle eases the panel out: it fades while it narrows, then goes; the notes column takes the room.
    QWidget* side = screen->sidePanel()->parentWidget();
    click(screen->transcriptButton());
    EXPECT_FALSE(screen->showsSidePanel());
    EXPECT_EQ(screen->transcriptButton()->label(), "Transcript");
    EXPECT_FALSE(screen->isReading());
    // The choice is stored at the click, while the panel is still fading out.
    EXPECT_EQ(QSettings().value(settings::seanceTranscript.key()), false);
    EXPECT_TRUE(side->graphicsEffect());
    ASSERT_TRUE(test::spinUntil([&] { return !screen->sidePanel()->isVisible(); }));
    EXPECT_EQ(screen->sidePanelProgress(), 0);
    EXPECT_FALSE(side->graphicsEffect());

    // And in again, back to its full width with no effect left.
    click(screen->transcriptButton());
    EXPECT_TRUE(screen->sidePanel()->isVisible());
    // The panel is visible again from the first moment but still narrow, which shows that it grows
    // instead of jumping to its full width.
    EXPECT_LT(side->width(), SeanceScreen::panelWidth);
    ASSERT_TRUE(test::spinUntil([&] { return screen->sidePanelProgress() == 1; }));
    EXPECT_EQ(side->width(), SeanceScreen::panelWidth);
    EXPECT_FALSE(side->graphicsEffect());

    // When the desktop asks for less motion, the panel only fades: its width never changes.
    Appearance::shared().applyPortalSetting("org.gnome.desktop.interface", "enable-animations", false);
    click(screen->transcriptButton());
    int narrowest = side->width();
    // Samples the width on each pass and keeps the smallest. If the panel narrowed at any sampled
    // moment before it disappeared, the comparison with panelWidth below would fail.
    test::spinUntil([&] {
        narrowest = std::min(narrowest, side->width());
        return !side->isVisible();
    });
    Appearance::shared().applyPortalSetting("org.gnome.desktop.interface", "enable-animations", true);
    EXPECT_FALSE(side->isVisible());
    EXPECT_EQ(narrowest, SeanceScreen::panelWidth);
    EXPECT_EQ(QSettings().value(settings::seanceTranscript.key()), false);

    // The stored choice holds for the next screen.
    auto* again = new SeanceScreen(*app, *seance, clock);
    again->resize(1000, 700);
    again->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(again->showsSidePanel());
    delete again;
}

TEST_F(SeanceScreenTest, TheCompactLayoutNeverShowsTheSidePanel) {
    // Set before the screen is built. A width of 1200 is far above the 820 limit, so the missing
    // panel is due to the compact look and not to a lack of room.
    setCompact(window.get(), true);
    SeanceScreen* screen = showScreen(1200);
    EXPECT_TRUE(screen->isCompactLook());
    EXPECT_FALSE(screen->showsSidePanel());
    EXPECT_EQ(screen->whoChip()->sizeHint().height(), 38);
    EXPECT_TRUE(screen->bar()->startButton()->isFull());
}

TEST_F(SeanceScreenTest, ChipsStateTheFactsAndEditThem) {
    service.on("GET", "/api/me",
               standin::Reply::json(200, R"({"account":{"id":"u1","name":"Ada Lovelace"},)"
                                         R"("workspace":{"id":"w1","name":"Acme","kind":"team"}})"));
    // The account and workspace must be loaded before the screen is made: the space chip takes its
    // text from one, and the user's own lines take their name from the other.
    ASSERT_TRUE(test::awaitVoid(app->refresh()));
    SeanceScreen* screen = showScreen();
    EXPECT_EQ(screen->dateChip()->text(), "Today, " + clock->now().toLocalTime().toString("HH:mm"));
    EXPECT_EQ(screen->whoChip()->text(), "Who is here");
    EXPECT_FALSE(screen->whoChip()->isOn());
    EXPECT_EQ(screen->languageChip()->text(), "French");
    EXPECT_EQ(screen->whereChip()->text(), "A call");

    click(screen->whoChip());
    EXPECT_TRUE(screen->isEditingWho());
    // The séance keeps the text as typed, gap included. The empty entry is dropped only when the
    // chip words it.
    screen->whoField()->setText("Ana, , Bo");
    EXPECT_EQ(seance->participants(), "Ana, , Bo");
    EXPECT_EQ(screen->whoChip()->text(), "Ana and Bo");
    EXPECT_TRUE(screen->whoChip()->isOn());
    click(footerButton(screen->whoDialog(), "Done"));
    EXPECT_FALSE(screen->isEditingWho());

    action(screen->languageMenu(), "English")->trigger();
    EXPECT_EQ(seance->language(), SeanceLanguage::english);
    EXPECT_EQ(screen->languageChip()->text(), "English");
    // The place is stored as whether this computer's sound is captured: "In the room" means false,
    // in the séance and in the settings.
    action(screen->whereMenu(), "In the room")->trigger();
    EXPECT_FALSE(seance->captureSystemAudio());
    EXPECT_EQ(screen->whereChip()->text(), "In the room");
    EXPECT_EQ(QSettings().value("seance.captureSystemAudio").toBool(), false);

    FactChip* space = screen->spaceChip();
    ASSERT_TRUE(space);
    EXPECT_EQ(space->text(), "Acme");
    EXPECT_EQ(space->accessibleName(), "In Acme");
    // This chip has no menu here: one click switches from the workspace to the personal space, and
    // its accessible name changes along with its text.
    click(space);
    EXPECT_TRUE(seance->toPersonal());
    EXPECT_EQ(space->text(), "Personal");
    EXPECT_TRUE(space->isOn());
    EXPECT_EQ(space->accessibleName(), "In your personal space");

    // The first name stands for the user's own lines in a two-sided séance.
    seance->setCaptureSystemAudio(true);
    startListening();
    hear("Me", "Hi", 1, 2);
    EXPECT_EQ(screen->sidePanel()->rowTexts(), QStringList({"00:01 | Ada | Hi"}));
    // The typed title replaces the planned one in the title's placeholder.
    seance->setPlannedTitle("Weekly sync");
    EXPECT_EQ(screen->titleField()->placeholderText(), "Weekly sync");
}

TEST_F(SeanceScreenTest, ExportCopiesAndSavesTheSeanceAsText) {
    SeanceScreen* screen = showScreen();
    seance->setTypedTitle("Retro");
    seance->setNotes("  word  ");
    // The spaces around the notes are trimmed, the date comes from the test clock, and a section
    // without content, here the transcript, is left out together with its heading.
    const QString expected = "Retro\n2026-03-01\n\nNotes\n\nword\n";
    // Passing UTC keeps the date the same whatever zone the machine is in. The checks without a
    // zone compare two calls of the same function instead of a fixed text.
    EXPECT_EQ(SeanceScreen::exportText(*seance, clock->now(), QTimeZone::utc()), expected);
    action(screen->moreMenu(), "Copy")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), SeanceScreen::exportText(*seance, clock->now()));
    // Only the presence of the entry is checked; the writing itself is tested through writeExport,
    // which takes a path.
    ASSERT_TRUE(action(screen->moreMenu(), "Save as…"));

    const QString file = dir.filePath("retro.txt");
    ASSERT_TRUE(screen->writeExport(file));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), SeanceScreen::exportText(*seance, clock->now()));

    // Notes made of spaces count as none, so the whole Notes section goes.
    seance->setNotes("   ");
    EXPECT_EQ(SeanceScreen::exportText(*seance, clock->now(), QTimeZone::utc()), "Retro\n2026-03-01\n");
    startListening();
    // A start at 65 seconds is written 01:05, and the speaker keeps the channel name "Me" as in
    // the text that is sent.
    hear("Me", "one", 65, 66);
    EXPECT_EQ(SeanceScreen::exportText(*seance, clock->now(), QTimeZone::utc()),
              "Retro\n2026-03-01\n\nTranscript\n\n01:05 Me: one\n");
}

TEST(SeanceScreenWording, WhoText) {
    // Names are split at commas, trimmed, and dropped when blank. Blank text gives the prompt,
    // whereas text with nothing but separators gives an empty string. Two names are joined by
    // "and"; from "Ana,Bo,Cy,Di" the first is kept and the other three are counted.
    const std::vector<std::pair<QString, QString>> cases = {
        {"", "Who is here"},
        {" \n ", "Who is here"},
        {"Ana", "Ana"},
        {"Ana, , Bo", "Ana and Bo"},
        {"Ana,Bo,Cy,Di", "Ana and 3 others"},
        {" , ,, ", ""},
        {"\tAna\t, Bo ", "Ana and Bo"},
    };
    for (const auto& [participants, text] : cases)
        EXPECT_EQ(SeanceScreen::whoText(participants), text) << participants.toStdString();
}

TEST(SeanceScreenWording, WhoList) {
    // The long form of the same text: it writes out the four names that whoText shortens, and
    // blank input gives an empty string, not a prompt.
    const std::vector<std::pair<QString, QString>> cases = {
        {"", ""},
        {" , ,, ", ""},
        {"Ana", "Ana"},
        {"Ana, , Bo", "Ana and Bo"},
        {"Ana,Bo,Cy,Di", "Ana, Bo, Cy and Di"},
    };
    for (const auto& [participants, text] : cases)
        EXPECT_EQ(SeanceScreen::whoList(participants), text) << participants.toStdString();
}

TEST(SeanceScreenWording, WhenText) {
    const QTimeZone zone = QTimeZone::utc();
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 5), zone);
    // With no start time the present moment is used.
    EXPECT_EQ(SeanceScreen::whenText(std::nullopt, now, zone), "Today, 09:05");
    // The word depends on the calendar day and not on the time passed: 23:50 is only nine and a
    // quarter hours before 09:05, yet it reads "Yesterday".
    EXPECT_EQ(SeanceScreen::whenText(QDateTime(QDate(2026, 3, 1), QTime(23, 50), zone), now, zone),
              "Yesterday, 23:50");
}

TEST(SeanceScreenMeter, BarsLightAboveTheirThresholds) {
    // A bar lights when the level is above its threshold, not when it equals it: 0.01 lights none
    // and 0.011 lights one, 0.25 lights two and 0.26 three. A level that is not a number lights
    // none.
    const std::vector<std::pair<double, int>> cases = {{0, 0},    {0.01, 0}, {0.011, 1},        {0.25, 2},
                                                       {0.26, 3}, {0.5, 5},  {std::nan(""), 0}, {1, 5}};
    for (const auto& [level, lit] : cases)
        EXPECT_EQ(LevelBars::litCount(level), lit) << level;
}

TEST_F(SeanceScreenTest, TranscriptPanelShowsSidesOnlyWhenTwoSided) {
    // A one-sided séance, so the rows below carry a time and words but no name.
    seance->setCaptureSystemAudio(false);
    TranscriptPanel panel(*seance, QString(), true);
    EXPECT_EQ(panel.emptyText(), "No transcript yet.");
    startListening();
    EXPECT_EQ(panel.emptyText(), "Nothing heard yet.");
    audio->channel("Me")->handler("half a", false, 1, 2);
    EXPECT_EQ(panel.previewTexts(), QStringList({"half a"}));
    EXPECT_FALSE(panel.emptyText());
    // An empty text for unfinished words withdraws the preview, and the panel goes back to its
    // empty sentence.
    audio->channel("Me")->handler("", false, 1, 2);
    EXPECT_EQ(panel.emptyText(), "Nothing heard yet.");
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. From an hour on, the hours are written
    // without a leading zero.
    hear("Me", "half a sentence", 3725, 3727);
    EXPECT_EQ(panel.rowTexts(), QStringList({"1:02:05 | half a sentence"}));

    // A line kept under the old far-side label makes the séance two-sided.
    SeanceLine old{QUuid::createUuid(), 3800, "Eux", "Bonjour", std::nullopt, std::nullopt};
    ASSERT_TRUE(test::awaitVoid(seance->stop()));
    SeanceSnapshot::Kept kept;
    kept.lines = {seance->lines()[0], old};
    ASSERT_TRUE(SeanceSnapshot::write(kept, snapshotPath()));
    // The new séance takes its lines from the snapshot file when it is constructed, which is how a
    // relaunch is played out here.
    Seance restored({audio, clock, centre.get(), &calendar, lexicon.get(), nullptr, snapshotPath()});
    TranscriptPanel again(restored, "Ada", false);
    EXPECT_FALSE(again.hasHeading());
    EXPECT_EQ(again.rowTexts(),
              QStringList({"1:02:05 | Ada | half a sentence", "1:03:20 | Other side | Bonjour"}));
}

// The panel and the text sent name the sides while this computer's sound is transcribed, or once the far side
// has spoken: a call the far side never spoke in loses them when it ends, however it ends; a call both sides
// spoke in keeps them; a room séance shows none.
TEST_F(SeanceScreenTest, SidesLastWhileTheFarSideIsTranscribedOrHasSpoken) {
    // One kind of séance: listening holds the rows expected before it ends, rows those expected
    // afterwards, and sent the transcript in the upload. Each kind is run through each ending.
    struct Case {
        const char* name;
        bool call;
        bool farSideSpoke;
        QStringList listening;
        QStringList rows;
        QString sent;
    };
    const Case cases[] = {
        {"a call where the far side never spoke",
         true,
         false,
         {"00:01 | Ada | hello there"},
         {"00:01 | hello there"},
         "00:01 hello there"},
        {"a call where both spoke",
         true,
         true,
         {"00:01 | Ada | hello there", "00:04 | Other side | hi"},
         {"00:01 | Ada | hello there", "00:04 | Other side | hi"},
         "00:01 Me: hello there\n00:04 Them: hi"},
        {"a room séance",
         false,
         false,
         {"00:01 | hello there"},
         {"00:01 | hello there"},
         "00:01 hello there"},
    };
    enum class Ending { stop, kill, stopAndRelaunch };
    const std::pair<const char*, Ending> endings[] = {{"stopped", Ending::stop},
                                                      {"killed", Ending::kill},
                                                      {"stopped and relaunched", Ending::stopAndRelaunch}};
    // Uses the same snapshot path each time, so a new séance picks up what the one before it left
    // on disk.
    const auto make = [&] {
        return std::make_unique<Seance>(Seance::Dependencies{audio, clock, centre.get(), &calendar,
                                                             lexicon.get(), nullptr, snapshotPath()});
    };
    for (const Case& c : cases) {
        for (const auto& [ending, how] : endings) {
            SCOPED_TRACE(std::string(c.name) + ", " + ending);
            seance = make();
            seance->setCaptureSystemAudio(c.call);
            startListening();
            hear("Me", "hello there", 1, 3);
            if (c.farSideSpoke)
                hear("Them", "hi", 4, 5);
            // The panel on screen through the stop follows it.
            auto panel = std::make_unique<TranscriptPanel>(*seance, "Ada", true);
            EXPECT_EQ(panel->rowTexts(), c.listening);
            if (how != Ending::kill) {
                ASSERT_TRUE(test::awaitVoid(seance->stop()));
            }
            // A kill skips the stop, so the séance is still listening when it is replaced. Nothing
            // here saves the snapshot by name; the unsent content found afterwards has to have
            // reached the file by itself.
            if (how != Ending::stop) {
                clock->advance(2000);
                // The panel refers to the séance, so it goes first. The assignment below then
                // builds the new séance before the old one is destroyed, so what is restored must
                // already be in the file.
                panel.reset();
                seance = make();
                panel = std::make_unique<TranscriptPanel>(*seance, "Ada", true);
            }
            ASSERT_TRUE(seance->hasUnsent());
            EXPECT_EQ(panel->rowTexts(), c.rows);
            EXPECT_EQ(seance->uploadBody("Call")["transcript"].text(), c.sent);
            // The same order again: panel first, then the content and the file, so that the next
            // round starts with nothing kept.
            panel.reset();
            seance->clear();
            SeanceSnapshot::remove(snapshotPath());
        }
    }
}

TEST_F(SeanceScreenTest, TranscriptPanelFollowsNewLines) {
    TranscriptPanel panel(*seance, QString(), true);
    panel.resize(340, 300);
    panel.show();
    startListening();
    // Thirty wrapped lines are far more than 300 pixels can hold, so there is something to scroll.
    for (int i = 0; i < 30; ++i)
        hear("Me", QString("Line number %1 with a few words to wrap around the narrow panel").arg(i), i * 2,
             i * 2 + 1);
    QScrollBar* bar = panel.verticalScrollBar();
    ASSERT_TRUE(test::spinUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    // A voiceprint arriving for a line changes nothing on screen and does not scroll.
    bar->setValue(0);
    // The condition is never true, so this simply runs the event loop until the limit of 100,
    // giving any late scroll time to show itself.
    test::spinUntil([] { return false; }, 100);
    EXPECT_EQ(bar->value(), 0);
}

// A two-hour séance: the panel adds no widget per line, keeps following the newest line, and paints it.
TEST_F(SeanceScreenTest, TranscriptPanelCopesWithALongSeance) {
    seance->setCaptureSystemAudio(false);
    TranscriptPanel panel(*seance, QString(), true);
    panel.resize(340, 500);
    panel.show();
    startListening();
    // Counted once listening has begun, so the comparison after 3000 lines sees only what the
    // lines themselves added.
    const qsizetype widgets = panel.findChildren<QWidget*>().size();
    for (int i = 0; i < 3000; ++i) {
        hear("Me", QString("Line %1 of a long séance, with enough words to wrap in the narrow panel").arg(i),
             i * 2, i * 2 + 1);
        // Lets layout and scrolling run now and then, as they would in a real séance, instead of
        // once at the end.
        if (i % 100 == 0)
            QCoreApplication::processEvents();
    }
    EXPECT_EQ(panel.findChildren<QWidget*>().size(), widgets);
    ASSERT_EQ(panel.rowTexts().size(), 3000);
    // The last line starts at 2999 × 2 = 5998 seconds, which is 1 hour, 39 minutes and 58 seconds.
    EXPECT_EQ(panel.rowTexts().last(),
              "1:39:58 | Line 2999 of a long séance, with enough words to wrap in the narrow panel");

    QScrollBar* bar = panel.verticalScrollBar();
    ASSERT_TRUE(test::spinUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    const QModelIndex last = panel.model()->index(panel.model()->rowCount() - 1, 0);
    EXPECT_TRUE(panel.viewport()->rect().contains(panel.visualRect(last)));
    // Each row is as tall as its wrapped words: two lines of text under the header, then the spacing.
    const QRect row = panel.visualRect(panel.model()->index(panel.model()->rowCount() - 2, 0));
    // The lower bound would fail if the row had room for one line of text only, the upper one if
    // its height were reckoned for much more wrapping than there is.
    EXPECT_GT(row.height(), 2 * QFontMetrics(systemFont(13)).height());
    EXPECT_LT(row.height(), 4 * QFontMetrics(systemFont(13)).height() + 16);
    shoot(&panel, "transcript-long");

    // A new line still glides into view.
    bar->setValue(0);
    hear("Me", "One more", 7000, 7001);
    ASSERT_TRUE(test::spinUntil([&] { return bar->value() == bar->maximum(); }));
    EXPECT_EQ(panel.rowTexts().size(), 3001);

    // A panel made over the long transcript, as when the screen is visited again, opens at its end.
    TranscriptPanel again(*seance, QString(), true);
    again.resize(340, 500);
    again.show();
    QScrollBar* againBar = again.verticalScrollBar();
    EXPECT_TRUE(
        test::spinUntil([&] { return againBar->maximum() > 0 && againBar->value() == againBar->maximum(); }));
}

TEST_F(SeanceScreenTest, TranscriptLinesCanBeSelectedAndCopied) {
    seance->setCaptureSystemAudio(false);
    TranscriptPanel panel(*seance, QString(), true);
    panel.resize(340, 400);
    panel.show();
    startListening();
    hear("Me", "First", 1, 2);
    hear("Me", "Second", 3, 4);
    hear("Me", "Third", 5, 6);
    audio->channel("Me")->handler("still talking", false, 7, 8);
    QCoreApplication::processEvents();

    // The heading and the words still being heard take no selection; lines do, and copy in their order.
    QAbstractItemModel* rows = panel.model();
    // The heading, three lines and the unfinished words are rows of one model, which makes 5. The
    // lines are therefore rows 1 to 3.
    ASSERT_EQ(rows->rowCount(), 5);
    EXPECT_FALSE(rows->flags(rows->index(0, 0)).testFlag(Qt::ItemIsSelectable));
    EXPECT_FALSE(rows->flags(rows->index(4, 0)).testFlag(Qt::ItemIsSelectable));
    // Selects from the third line up to the first. The copied text must still run from first to
    // last, whatever the direction of the selection.
    QTest::mouseClick(panel.viewport(), Qt::LeftButton, {}, panel.visualRect(rows->index(3, 0)).center());
    QTest::mouseClick(panel.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      panel.visualRect(rows->index(1, 0)).center());
    EXPECT_EQ(panel.selectedText(), "First\nSecond\nThird");
    // Emptied first, so that the text found below can only have come from Ctrl+C.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&panel, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "First\nSecond\nThird");
    shoot(&panel, "transcript-selected");
    EXPECT_EQ(rows->data(rows->index(1, 0), Qt::AccessibleTextRole), "00:01, First");
}

// The colours of the bars ease over 0.15 s when the level lights another set; a hidden meter jumps.
TEST_F(SeanceScreenTest, TheMeterEasesItsColours) {
    LevelBars meter(Palette::onBrand, 0.35);
    meter.show();
    // 0.3 lights three of the five bars. Read straight afterwards, the first bar is still short of
    // its full colour.
    meter.setLevel(0.3);
    const LevelGlow::Amounts lit{1, 1, 1, 0, 0};
    EXPECT_NE(meter.glow(), lit);
    EXPECT_LT(meter.glow()[0], 1);
    ASSERT_TRUE(test::spinUntil([&] { return meter.glow() == lit; }));
    // A change within the same lit bars does not start again.
    meter.setLevel(0.31);
    EXPECT_EQ(meter.glow(), lit);
    meter.setLevel(0);
    // Going dark is eased too, so the first bar still glows just after the level drops to zero.
    EXPECT_GT(meter.glow()[0], 0);
    ASSERT_TRUE(test::spinUntil([&] { return meter.glow() == LevelGlow::Amounts{}; }));

    meter.hide();
    // There is no wait after this call: with the meter hidden, the five bars must be at their
    // final amounts at once.
    meter.setLevel(1);
    EXPECT_EQ(meter.glow(), (LevelGlow::Amounts{1, 1, 1, 1, 1}));
}

// What a change of the séance's state brings into the bar fades in, and the fade leaves nothing behind.
TEST_F(SeanceScreenTest, TheBarFadesInWhatAStateChangeBrings) {
    SeanceScreen* screen = showScreen();
    SeanceBar* bar = screen->bar();
    click(bar->startButton());
    // The bar shows its listening face from the click on, before the séance itself has reached the
    // listening state.
    EXPECT_EQ(bar->face(), SeanceBar::Face::listening);
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(bar->listeningBar()->graphicsEffect());
    ASSERT_TRUE(fade);
    EXPECT_LT(fade->opacity(), 1);
    ASSERT_TRUE(test::spinUntil([&] { return seance->state().is(C::listening); }));
    // The effect is taken off once the fade ends, and from then on the pointer above must not be
    // used, since a widget owns its effect.
    ASSERT_TRUE(test::spinUntil([&] { return !bar->listeningBar()->graphicsEffect(); }));

    // Notes typed while idle change the face without a change of state: nothing fades.
    ASSERT_TRUE(test::awaitVoid(seance->stop()));
    // Nothing was heard, so stopping leads back to the start face. Its own fade has to end before
    // the typing, or it could be mistaken for one that the notes caused.
    ASSERT_TRUE(test::spinUntil([&] { return !bar->startButton()->graphicsEffect(); }));
    screen->notesField()->setFocus();
    QTest::keyClicks(screen->notesField(), "A note");
    EXPECT_EQ(bar->face(), SeanceBar::Face::actions);
    EXPECT_FALSE(bar->deleteButton()->parentWidget()->graphicsEffect());
}

// Started and stopped from the keyboard, the keys stay in the bar on the face that comes, with their ring:
// Stop once listening, "Send to Nolvar" once stopped; Ctrl+. from the notes lands there too.
TEST_F(SeanceScreenTest, TheKeysFollowStartAndStop) {
    SeanceScreen* screen = showScreen();
    // Keyboard focus belongs to the active window; without one, focusWidget() would give nothing
    // to compare.
    QApplication::setActiveWindow(screen->window());
    SeanceBar* bar = screen->bar();
    // Checks three things after a change of face: the control has the keys, can be seen, and shows
    // its ring. On a mismatch the message names the class of the widget that holds the keys
    // instead.
    const auto expectKeysOn = [](QWidget* control, const char* after) {
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused, control) << after << ": the keys are with "
                                    << (focused ? focused->metaObject()->className() : "nothing");
        EXPECT_TRUE(control->isVisible()) << after;
        EXPECT_TRUE(FocusRing::showsKeyboardFocus(control)) << after << ": no ring";
    };
    for (const bool fromNotes : {false, true}) {
        SCOPED_TRACE(fromNotes ? "stopped from the notes" : "stopped with Stop");
        // The reason matters as much as the focus: arriving by Tab counts as keyboard use, which
        // the ring depends on.
        bar->startButton()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test::spinUntil([&] { return bar->startButton()->hasFocus(); }));
        QTest::keyClick(bar->startButton(), Qt::Key_Space);
        ASSERT_TRUE(test::spinUntil([&] { return seance->state().is(C::listening); }));
        expectKeysOn(bar->listeningBar()->stopButton(), "Start");
        // Without a line there would be nothing to send, and the bar would return to its start
        // face instead of offering Send.
        hear("Me", "Let's start with the budget.", 0.5, 2.0);
        if (fromNotes) {
            screen->notesField()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(screen->notesField(), Qt::Key_Period, Qt::ControlModifier);
        } else {
            QTest::keyClick(bar->listeningBar()->stopButton(), Qt::Key_Space);
        }
        ASSERT_TRUE(test::spinUntil([&] { return seance->state().is(C::idle); }));
        ASSERT_EQ(bar->face(), SeanceBar::Face::actions);
        expectKeysOn(bar->sendButton(), "Stop");
        // The second round begins at the start button again, so the bar has to be back on that
        // face first.
        seance->clear();
        ASSERT_TRUE(test::spinUntil([&] { return bar->face() == SeanceBar::Face::start; }));
    }
}

TEST_F(SeanceScreenTest, RailRowShowsTheSeanceWhileItRunsOrWaits) {
    SeanceRailRow row(*app, *seance, clock);
    QSignalSpy picked(&row, &SeanceRailRow::picked);
    EXPECT_FALSE(row.isLive());
    EXPECT_EQ(row.row()->label(), "New séance");
    EXPECT_EQ(row.row()->icon().name, "mic");
    // A click both opens the séance's place and reports the pick. It gives the séance no planned
    // title.
    row.row()->click();
    EXPECT_EQ(app->place(), Place::seance());
    EXPECT_EQ(picked.size(), 1);
    EXPECT_TRUE(row.row()->isActive());
    EXPECT_TRUE(seance->plannedTitle().isEmpty());

    startListening();
    seance->setTypedTitle("Design review");
    EXPECT_TRUE(row.isLive());
    EXPECT_EQ(row.row()->label(), "Design review");
    EXPECT_EQ(row.row()->icon().name, "audio-lines");
    EXPECT_TRUE(row.row()->isAccent());
    // 75600 ms are 75.6 seconds and read 01:16: the fraction is not cut here as it is in the
    // transcript's times.
    EXPECT_EQ(row.liveTrailing(seance->startedAt()->addMSecs(75600)), "01:16");
    clock->advance(76000);
    EXPECT_EQ(row.row()->trailing(), "01:16");
    clock->advance(1000);
    EXPECT_EQ(row.row()->trailing(), "01:17");

    // The active look follows the app's place, not the séance, which is still listening at this
    // point.
    app->setPlace(Place::brain());
    EXPECT_FALSE(row.row()->isActive());
    hear("Me", "Worth sending", 1, 2);
    ASSERT_TRUE(test::awaitVoid(seance->stop()));
    // After the stop the trailing text changes from the running time to a reminder that content is
    // waiting.
    EXPECT_EQ(row.row()->trailing(), "Not sent");
    row.row()->click();
    EXPECT_EQ(app->place(), Place::seance());
    EXPECT_EQ(picked.size(), 2);

    seance->clear();
    EXPECT_EQ(row.row()->label(), "New séance");
    // A failed séance keeps no live face.
    audio->micGranted = false;
    ASSERT_TRUE(test::awaitVoid(seance->start(false)));
    EXPECT_FALSE(row.isLive());
}
