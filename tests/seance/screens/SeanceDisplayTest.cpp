// The séance as a person runs it in the app's real main window on a real X server: two voices made by
// espeak-ng play from files in real time through the real capture and PocketSphinx, and everything is done
// with the mouse and the keyboard on the widgets that show: the sidebar row, the language menu, Start
// listening, the level meter, the live transcript, notes with their time marks, Stop, a Delete that is
// cancelled, Send to the Brain, and a second séance deleted while it listens. Screenshots land in the build
// folder.

#include "app/AppScreens.h"
#include "client/TokenStore.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/MButton.h"
#include "design/RailRow.h"
#include "design/ToastHost.h"
#include "design/ToastRow.h"
#include "design/TokenLabel.h"
#include "platform/NotificationCenter.h"
#include "platform/sound/PocketSphinxTranscriber.h"
#include "platform/sound/WavFileBackend.h"
#include "seance/Lexicon.h"
#include "seance/QuietSeance.h"
#include "seance/Seance.h"
#include "seance/SeanceAudioEngine.h"
#include "seance/SeanceSessionPort.h"
#include "seance/SeanceSnapshot.h"
#include "seance/screens/FactChip.h"
#include "seance/screens/FooterButton.h"
#include "seance/screens/GrowingTextEdit.h"
#include "seance/screens/LevelBars.h"
#include "seance/screens/ListeningBar.h"
#include "seance/screens/SeanceBar.h"
#include "seance/screens/SeanceRailRow.h"
#include "seance/screens/SeanceScreen.h"
#include "seance/screens/TranscriptPanel.h"
#include "session/AppModel.h"
#include "session/CalendarPort.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/NolvarApp.h"
#include "shell/PlaceView.h"
#include "shell/Rail.h"
#include "shell/RootView.h"
#include "shell/Theme.h"
#include "support/MainWindowFixture.h"
#include "support/MenuPick.h"
#include "support/SpokenAudio.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using C = SeanceState::Case;

namespace {

const QString systemModels = QStringLiteral("/usr/share/pocketsphinx/model");

bool anyRowOf(const QStringList& rows, const QString& speaker) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const QString& row) { return row.contains(" | " + speaker + " | "); });
}

} // namespace

class SeanceDisplay : public StandInWindowFixture {
protected:
    // The voices, and the parts of each test's séance: files played in real time through the real capture
    // and recognition.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        meStarts = speak(*dir, "me", meVoice, {meSentences[0], meSentences[2]});
        themStarts = speak(*dir, "them", themVoice, {themSentences[1], themSentences[0]});

        WavFileBackend::Options files;
        files.microphone = dir->filePath("me.wav");
        files.audio = dir->filePath("them.wav");
        files.audioStart = 2.5;
        files.pace = 1;
        SeanceAudioEngine::Parts parts;
        parts.backend = std::make_shared<WavFileBackend>(files);
        parts.transcribers = {std::make_shared<PocketSphinxTranscriber>(QStringList{systemModels}), nullptr};
        static NoMeeting calendar;
        seanceParts =
            quietSeance(std::make_shared<SeanceAudioEngine>(std::move(parts)), calendar, snapshotPath());
        noMeeting = &calendar;
    }
    static void TearDownTestSuite() {
        seanceParts = {};
        delete dir;
        dir = nullptr;
    }

    static QString snapshotPath() { return dir->filePath("seance-en-cours.json"); }

    // The app signed in against the stand-in service, its window on screen with the app's screens.
    void SetUp() override {
        StandInWindowFixture::SetUp();
        ASSERT_EQ(meStarts.size(), 2u) << "espeak-ng and sox make the voices";
        ASSERT_EQ(themStarts.size(), 2u);
        service.on("GET", "/api/lexicon", standin::Reply::json(200, R"({"words":[],"corrections":[]})"));

        engineParts.seance = seanceParts;
        engineParts.calendarPort = noMeeting;
        Start start;
        start.ports = true;
        startApp(start);
    }

    // The séance is left idle and empty, and its snapshot gone, for the next test, whatever this one did.
    void TearDown() override {
        Seance& seance = engines->seance();
        if (!seance.state().is(C::idle) && !seance.state().is(C::failed))
            awaitVoid(seance.teardown(), 60000);
        seance.clear();
        SeanceSnapshot::remove(snapshotPath());
        StandInWindowFixture::TearDown();
    }

    SeanceRailRow* seanceRow() const { return qobject_cast<SeanceRailRow*>(rail()->seanceRow()); }
    SeanceScreen* screen() const { return shownScreen<SeanceScreen>(); }

    // Opens the séance place from the sidebar row and picks English, the language the installed models
    // speak.
    SeanceScreen* openFromSidebar() {
        SeanceRailRow* row = seanceRow();
        EXPECT_TRUE(row);
        if (!row)
            return nullptr;
        EXPECT_FALSE(row->isLive());
        EXPECT_EQ(row->row()->label(), "New séance");
        click(row->row());
        EXPECT_TRUE(spinUntil([&] { return app->model().place() == Place::seance() && screen(); }));
        SeanceScreen* shown = screen();
        if (!shown)
            return nullptr;
        EXPECT_TRUE(seanceRow()->row()->isActive());
        click(shown->languageChip());
        pick(shown->languageMenu(), "English");
        EXPECT_EQ(engines->seance().language(), SeanceLanguage::english);
        return shown;
    }

    // Clicks Start listening and waits until the séance listens (the models load first).
    void startListening(SeanceScreen* shown) {
        SeanceBar* bar = shown->bar();
        ASSERT_EQ(bar->face(), SeanceBar::Face::start);
        click(bar->startButton());
        ASSERT_TRUE(spinUntil([this] { return !engines->seance().state().is(C::idle); }));
        ASSERT_TRUE(spinUntil([this] { return engines->seance().state().is(C::listening); }, 60000))
            << engines->seance().state().message().toStdString();
        EXPECT_EQ(bar->face(), SeanceBar::Face::listening);
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline std::vector<double> meStarts;
    static inline std::vector<double> themStarts;
    static inline CalendarPort* noMeeting = nullptr;
    static inline Seance::Dependencies seanceParts;
};

TEST_F(SeanceDisplay, RecordsBothSidesTakesNotesStopsAndSendsToTheBrain) {
    Seance& seance = engines->seance();
    SeanceScreen* shown = openFromSidebar();
    ASSERT_TRUE(shown);
    SeanceBar* bar = shown->bar();
    TranscriptPanel* panel = shown->sidePanel();
    ASSERT_TRUE(shown->showsSidePanel()) << "the main window is wide enough for the transcript";
    EXPECT_EQ(panel->emptyText(), "No transcript yet.");

    click(shown->titleField());
    QTest::keyClicks(shown->titleField(), "Spring launch");
    EXPECT_EQ(seance.typedTitle(), "Spring launch");

    startListening(shown);
    EXPECT_TRUE(seanceRow()->isLive());
    EXPECT_EQ(seanceRow()->row()->label(), "Spring launch");
    EXPECT_EQ(panel->emptyText(), "Nothing heard yet.");

    // The meter follows the voice: it lights bars, and not always the same number of them.
    LevelBars* meter = bar->listeningBar()->meter();
    ASSERT_TRUE(meter->isVisible());
    QSet<int> lit;
    const bool moved = spinUntil(
        [&] {
            lit.insert(LevelBars::litCount(meter->level()));
            return lit.size() >= 3;
        },
        20000);
    EXPECT_TRUE(moved) << "distinct counts of lit bars: " << lit.size();
    EXPECT_GT(*std::max_element(lit.begin(), lit.end()), 0);

    // Lines of both sides appear as they are heard, words still being heard show before them.
    bool sawPreview = false;
    ASSERT_TRUE(spinUntil(
        [&] {
            sawPreview = sawPreview || !panel->previewTexts().isEmpty();
            const QStringList rows = panel->rowTexts();
            return anyRowOf(rows, "Ada") && anyRowOf(rows, "Other side");
        },
        60000))
        << panel->rowTexts().join('\n').toStdString();
    EXPECT_TRUE(sawPreview);
    EXPECT_FALSE(panel->emptyText());
    static const QRegularExpression rowForm(QStringLiteral("^\\d\\d:\\d\\d \\| (Ada|Other side) \\| \\S.*$"));
    for (const QString& row : panel->rowTexts())
        EXPECT_TRUE(rowForm.match(row).hasMatch()) << row.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$"))
                    .match(bar->listeningBar()->timeLabel()->text())
                    .hasMatch());
    shoot("seance", "main-window-listening-light.png");

    // Each note line carries the séance time at which it was written.
    click(shown->notesField());
    ASSERT_TRUE(spinUntil([&] { return shown->notesField()->hasFocus(); }));
    const double before = seance.elapsed();
    QTest::keyClicks(shown->notesField(), "Budget approved");
    auto marks = seance.markedNotes();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].text, "Budget approved");
    EXPECT_GE(marks[0].t, before - 0.15);
    EXPECT_LE(marks[0].t, seance.elapsed());
    QTest::keyClick(shown->notesField(), Qt::Key_Return);
    // The séance's clock goes on a second and a half before the next line.
    ASSERT_TRUE(spinUntil([&] { return seance.elapsed() >= marks[0].t + 1.5; }));
    QTest::keyClicks(shown->notesField(), "Call the printer");
    EXPECT_EQ(seance.notes(), "Budget approved\nCall the printer");
    marks = seance.markedNotes();
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[1].text, "Call the printer");
    EXPECT_GE(marks[1].t - marks[0].t, 1.0);

    // Stop: the channels finish their last words; the content waits to be sent.
    click(bar->listeningBar()->stopButton());
    ASSERT_TRUE(spinUntil([&] { return seance.state().is(C::idle); }, 60000));
    EXPECT_EQ(bar->face(), SeanceBar::Face::actions);
    EXPECT_TRUE(seance.hasUnsent());
    EXPECT_EQ(seanceRow()->row()->trailing(), "Not sent");
    const QStringList rows = panel->rowTexts();
    ASSERT_EQ(rows.size(), seance.lines().size());
    EXPECT_TRUE(QFile::exists(snapshotPath()));

    // Delete asks first; Cancel keeps everything.
    click(bar->deleteButton());
    ASSERT_TRUE(spinUntil([&] { return shown->isDeleting(); }));
    MButton* cancel = footerButton(shown->deleteDialog(), "Cancel");
    ASSERT_TRUE(spinUntil([&] { return cancel && cancel->isVisible(); }));
    click(cancel);
    ASSERT_TRUE(spinUntil([&] { return !shown->isDeleting(); }));
    EXPECT_TRUE(seance.hasUnsent());
    EXPECT_EQ(panel->rowTexts(), rows);
    EXPECT_TRUE(QFile::exists(snapshotPath()));

    // Send: the séance goes to the Brain, its summary is asked for, and the new entry opens.
    service.on("POST", "/api/brain",
               standin::Reply::json(200, R"({"memory":{"id":"m-7","summary_state":"pending"}})"));
    service.on("POST", "/api/brain/m-7/summarize", standin::Reply::json(200, R"({"ok":true})"));
    click(bar->sendButton());
    ASSERT_TRUE(spinUntil([&] { return app->model().place() == Place::entry("m-7"); }, 30000));
    EXPECT_TRUE(rail()->navigationRows()[0]->isActive()) << "the Brain row";
    ASSERT_TRUE(spinUntil([&] { return service.count("POST", "/api/brain/m-7/summarize") == 1; }));
    EXPECT_EQ(service.count("POST", "/api/brain"), 1);

    const auto sent = service.last("POST", "/api/brain");
    ASSERT_TRUE(sent);
    const JSON body = JSON::parse(QString::fromStdString(sent->body));
    EXPECT_EQ(body["kind"].text(), "seance");
    EXPECT_EQ(body["title"].text(), "Spring launch");
    EXPECT_EQ(body["notes"].text(), "Budget approved\nCall the printer");
    EXPECT_TRUE(body["later"].boolValue());
    ASSERT_EQ(body["note_marks"].arrayValue().size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(body["note_marks"].arrayValue()[i]["text"].text(), marks[i].text);
        EXPECT_DOUBLE_EQ(body["note_marks"].arrayValue()[i]["t"].numberValue(), marks[i].t);
    }
    // The transcript sent is the one shown: each row's time and words, in order.
    const QStringList transcript = body["transcript"].text().split('\n');
    ASSERT_EQ(transcript.size(), rows.size()) << body["transcript"].text().toStdString();
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList shownParts = rows[i].split(" | ");
        EXPECT_TRUE(transcript[i].startsWith(shownParts.first() + ' ')) << transcript[i].toStdString();
        EXPECT_TRUE(transcript[i].endsWith(": " + shownParts.last())) << transcript[i].toStdString();
    }

    // Sent means forgotten here.
    EXPECT_FALSE(QFile::exists(snapshotPath()));
    EXPECT_TRUE(seance.lines().isEmpty());
    EXPECT_TRUE(seance.notes().isEmpty());
    EXPECT_EQ(seanceRow()->row()->label(), "New séance");
    EXPECT_FALSE(seanceRow()->isLive());
}

TEST_F(SeanceDisplay, DeleteWhileListeningAsksFirstThenErasesTheSeance) {
    Seance& seance = engines->seance();
    SeanceScreen* shown = openFromSidebar();
    ASSERT_TRUE(shown);
    startListening(shown);
    TranscriptPanel* panel = shown->sidePanel();
    ASSERT_TRUE(spinUntil([&] { return !panel->rowTexts().isEmpty(); }, 60000));
    click(shown->notesField());
    QTest::keyClicks(shown->notesField(), "A note");

    // Cancel keeps the séance listening with all it heard.
    click(shown->moreButton());
    pick(shown->moreMenu(), "Delete");
    ASSERT_TRUE(spinUntil([&] { return shown->isDeleting(); }));
    MButton* cancel = footerButton(shown->deleteDialog(), "Cancel");
    ASSERT_TRUE(spinUntil([&] { return cancel && cancel->isVisible(); }));
    QTest::qWait(500); // the dialog's entrance
    shoot("seance", "main-window-delete-light.png");
    click(cancel);
    ASSERT_TRUE(spinUntil([&] { return !shown->isDeleting(); }));
    EXPECT_TRUE(seance.state().is(C::listening));
    EXPECT_FALSE(panel->rowTexts().isEmpty());
    EXPECT_EQ(seance.notes(), "A note");

    // Confirmed, the capture stops and the séance is erased.
    click(shown->moreButton());
    pick(shown->moreMenu(), "Delete");
    ASSERT_TRUE(spinUntil([&] { return shown->isDeleting(); }));
    MButton* confirm = footerButton(shown->deleteDialog(), "Delete");
    ASSERT_TRUE(spinUntil([&] { return confirm && confirm->isVisible(); }));
    click(confirm);
    ASSERT_TRUE(spinUntil([&] { return seance.state().is(C::idle) && seance.lines().isEmpty(); }, 60000));
    EXPECT_FALSE(shown->isDeleting());
    EXPECT_TRUE(seance.notes().isEmpty());
    EXPECT_TRUE(shown->notesField()->toPlainText().isEmpty());
    EXPECT_TRUE(panel->rowTexts().isEmpty());
    EXPECT_EQ(panel->emptyText(), "No transcript yet.");
    EXPECT_EQ(shown->bar()->face(), SeanceBar::Face::start);
    EXPECT_FALSE(QFile::exists(snapshotPath()));
    EXPECT_EQ(seanceRow()->row()->label(), "New séance");
    ASSERT_EQ(app->model().toasts().items().size(), 1);
    EXPECT_EQ(app->model().toasts().items()[0].text, "Deleted");
    EXPECT_EQ(service.count("POST", "/api/brain"), 0);
    EXPECT_EQ(app->model().place(), Place::seance());
}

// A toast lies over the transcript panel, where the two meet, as over the notes; a toast that comes while
// "Who is in the room" is open stays under the dialog's scrim, like the toasts that were there before it
// opened.
TEST_F(SeanceDisplay, AToastLiesOverTheTranscriptPanelAndUnderAnOpenDialog) {
    window->resize(1100, 760);
    SeanceScreen* shown = openFromSidebar();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(spinUntil([&] { return shown->showsSidePanel() && shown->sidePanelProgress() == 1.0; }));
    auto* toasts = window->findChild<ToastHost*>();
    auto* dialogs = window->findChild<DialogHost*>();
    ASSERT_TRUE(toasts && dialogs);

    app->model().toasts().present(QStringLiteral("Saved to the Brain"));
    ASSERT_TRUE(spinUntil([&] { return toasts->rows().size() == 1; }));
    ToastRow* row = toasts->rows().first();
    // The toast has risen into place.
    ASSERT_TRUE(spinUntil([&] { return row->presence() >= 1.0; }));
    const auto placed = settled([&] {
        return std::pair(QRect(row->mapTo(window, QPoint(0, 0)), row->size()),
                         QRect(shown->sidePanel()->mapTo(window, QPoint(0, 0)), shown->sidePanel()->size()));
    });
    ASSERT_TRUE(placed);
    const QRect toast = placed->first;
    const QRect panel = placed->second;
    const QRect both = toast & panel;
    ASSERT_FALSE(both.isEmpty()) << "at this width the toast reaches into the panel";
    // Along the toast's top, clear of its corners and its words: the same fill over the notes and the panel.
    const QImage picture = window->grab().toImage();
    const int y = toast.top() + 5;
    EXPECT_EQ(picture.pixel(both.left() + 4, y), picture.pixel(toast.left() + 40, y));
    shoot("seance", "main-window-toast-over-transcript-light.png");

    click(shown->whoChip());
    ASSERT_TRUE(spinUntil([&] { return shown->isEditingWho(); }));
    // The scrim dims both columns, the notes and the transcript, beside the card, as it fades in.
    QImage dimmed;
    QList<QPoint> beside;
    const auto dims = [&](const QPoint& at) {
        return qGray(dimmed.pixel(at)) < qGray(picture.pixel(at)) - 40;
    };
    spinUntil([&] {
        dimmed = window->grab().toImage();
        const QRect card(dialogs->cardRect().translated(dialogs->mapTo(window, QPoint(0, 0))));
        beside = {QPoint(card.left() - 20, card.center().y()), QPoint(panel.right() - 20, card.center().y())};
        return std::all_of(beside.begin(), beside.end(), dims);
    });
    for (const QPoint& at : beside) {
        ASSERT_TRUE(panel.contains(at) || at.x() < panel.left());
        EXPECT_LT(qGray(dimmed.pixel(at)), qGray(picture.pixel(at)) - 40) << at.x() << "," << at.y();
    }
    app->model().toasts().present(QStringLiteral("A toast while the dialog is open"));
    ASSERT_TRUE(spinUntil([&] { return toasts->rows().size() == 2; }));
    ASSERT_TRUE(spinUntil([&] {
        for (ToastRow* r : toasts->rows())
            if (r->item().text == "A toast while the dialog is open")
                return r->presence() >= 1.0;
        return false;
    }));
    const QObjectList stack = dialogs->parentWidget()->children();
    EXPECT_LT(stack.indexOf(toasts), stack.indexOf(dialogs)) << "the dialog covers the toasts";
    EXPECT_GT(stack.indexOf(toasts), stack.indexOf(window->findChild<MainView*>()));
}
