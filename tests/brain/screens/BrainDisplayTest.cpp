// The Brain as a person uses it in the app's real main window on a real X server, against the real
// nolvar-service (its routes and SQLite state, in process): an empty Brain; a séance sent from the séance
// screen that shows in the Brain with its summary bar until the service has written the summary; filters
// by kind and project, a search, the gathered column beside and under the list, an entry opened from its
// row, and a note kept from the Add menu. Screenshots, light and dark, land in the build folder.

#include "app/AppScreens.h"
#include "ask/composer/CircleButton.h"
#include "ask/composer/EntryComposer.h"
#include "ask/views/ReceiptView.h"
#include "brain/screens/BrainList.h"
#include "brain/screens/BrainScreen.h"
#include "brain/screens/GatheredColumn.h"
#include "brain/screens/ProjectChip.h"
#include "client/TokenStore.h"
#include "design/BriefView.h"
#include "design/Empty.h"
#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/MButton.h"
#include "design/RailRow.h"
#include "design/Segmented.h"
#include "design/TokenLabel.h"
#include "platform/NotificationCenter.h"
#include "seance/FakeSeanceAudio.h"
#include "seance/Lexicon.h"
#include "seance/QuietSeance.h"
#include "seance/Seance.h"
#include "seance/SeanceSessionPort.h"
#include "seance/screens/ListeningBar.h"
#include "seance/screens/SeanceBar.h"
#include "seance/screens/SeanceRailRow.h"
#include "seance/screens/SeanceScreen.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "session/AppModel.h"
#include "session/ProfileCache.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/NolvarApp.h"
#include "shell/PlaceView.h"
#include "shell/Rail.h"
#include "shell/RootView.h"
#include "shell/Theme.h"
#include "support/Await.h"
#include "support/MainWindowFixture.h"
#include "support/ManualScheduler.h"
#include "support/MemoryTokenStore.h"
#include "support/MenuPick.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using C = SeanceState::Case;

namespace {} // namespace

class BrainDisplay : public ServiceWindowFixture {
protected:
    static void SetUpTestSuite() {
        audio = std::make_shared<FakeSeanceAudio>();
        static NoMeeting calendar;
        seanceParts = quietSeance(audio, calendar, QDir::temp().filePath("nolvar-brain-display-seance.json"));
        noMeeting = &calendar;
    }
    static void TearDownTestSuite() { seanceParts = {}; }

    void SetUp() override {
        ServiceWindowFixture::SetUp();
        engineParts.seance = seanceParts;
        engineParts.calendarPort = noMeeting;
        Start start;
        start.size = QSize(1280, 860);
        start.ports = true;
        startApp(start);
    }

    void TearDown() override {
        Seance& seance = engines->seance();
        if (!seance.state().is(C::idle) && !seance.state().is(C::failed))
            awaitVoid(seance.teardown(), 30000);
        seance.clear();
        ServiceWindowFixture::TearDown();
    }

    BrainScreen* brain() const { return shownScreen<BrainScreen>(); }

    // Opens the Brain from the sidebar and waits for its first list.
    BrainScreen* openBrain() {
        click(rail()->navigationRows()[0]);
        BrainScreen* screen = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (screen = brain()) && screen->model().isLoaded(); }, 10000));
        EXPECT_EQ(app->model().place(), Place::brain());
        return screen;
    }
    // Waits for the list that an action asks for (a reply of an older load is never shown); the screen shows
    // the rows as they come.
    bool reloaded(BrainScreen* screen, const std::function<void()>& action) {
        QSignalSpy shown(&screen->model(), &BrainModel::rowsChanged);
        action();
        return spinUntil([&] { return shown.size() > 0; });
    }
    QStringList titles(BrainScreen* screen) const {
        QStringList out;
        for (const Memory& m : screen->list()->entries())
            out.append(m.title);
        return out;
    }
    void shootBoth(BrainScreen* screen, const QString& name) {
        for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
            storeTheme(theme);
            QTest::qWait(300);
            screen->update();
            shoot("brain", name + "-" + theme + ".png", 200);
        }
        storeTheme("light");
    }

    static inline std::shared_ptr<FakeSeanceAudio> audio;
    static inline CalendarPort* noMeeting = nullptr;
    static inline Seance::Dependencies seanceParts;
};

TEST_F(BrainDisplay, AnEmptyBrainSaysSo) {
    ASSERT_TRUE(service->database().exec("DELETE FROM brain"));
    BrainScreen* screen = openBrain();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(spinUntil([&] { return screen->emptyState() && screen->emptyState()->isVisible(); }));
    EXPECT_EQ(screen->emptyState()->titleLabel()->text(), "The Brain is empty");
    EXPECT_FALSE(screen->list()->isVisible());
    EXPECT_FALSE(screen->gathered()->isVisible());
    shootBoth(screen, "empty");
}

TEST_F(BrainDisplay, ASentSeanceShowsItsSummaryBarUntilTheSummaryIsWritten) {
    // A séance from the séance screen, sent to the Brain.
    auto* seanceRow = qobject_cast<SeanceRailRow*>(rail()->seanceRow());
    ASSERT_TRUE(seanceRow);
    click(seanceRow->row());
    SeanceScreen* seance = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (seance = qobject_cast<SeanceScreen*>(shownScreen())); }));
    click(seance->bar()->startButton());
    ASSERT_TRUE(spinUntil([this] { return engines->seance().state().is(C::listening); }, 10000));
    audio->channel("Me")->handler("we ship the beta on the first of the month", true, 1, 4);
    click(seance->bar()->listeningBar()->stopButton());
    ASSERT_TRUE(spinUntil([this] { return engines->seance().state().is(C::idle); }, 30000));
    click(seance->bar()->sendButton());
    ASSERT_TRUE(spinUntil([&] { return app->model().place().kind == Place::Kind::entry; }, 30000));
    const QString id = app->model().place().payload.value_or(QString());
    ASSERT_FALSE(id.isEmpty());

    // The Brain, from the sidebar: the new entry first, its summary being written.
    BrainScreen* screen = openBrain();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(spinUntil([&] { return screen->list()->row(id).has_value(); }, 10000));
    EXPECT_EQ(screen->list()->entries().first().id, id);
    EXPECT_EQ(BrainRow::detailOf(screen->list()->row(id)->memory), BrainRow::Detail::bar);
    EXPECT_TRUE(screen->model().isPolling());
    EXPECT_TRUE(screen->list()->isTicking());
    ASSERT_TRUE(screen->gatheredBeside());
    shootBoth(screen, "full");

    // The service writes the summary; the next poll shows it and the polling ends.
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto row = screen->list()->row(id);
            return row && BrainRow::detailOf(row->memory) == BrainRow::Detail::summary;
        },
        40000));
    EXPECT_FALSE(screen->model().isPolling());
    EXPECT_FALSE(screen->list()->isTicking());
    shoot("brain", "summarized-light.png", 200);

    // The entry opens from its row (its page is the shell's until the entry page lands).
    clickOn(screen->list(), [&] { return screen->list()->rowRect(id).value_or(QRectF()).toRect(); });
    ASSERT_TRUE(spinUntil([&] { return app->model().place() == Place::entry(id); }));
}

TEST_F(BrainDisplay, FiltersSearchAndTheGatheredColumn) {
    BrainScreen* screen = openBrain();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(spinUntil([&] { return screen->chips().size() == 3 && screen->gathered()->isVisible(); }));
    // Newest day first: the welcome note has no meeting day and counts on the day it was made.
    EXPECT_EQ(titles(screen),
              (QStringList{"Welcome to Nolvar", "Weekly sync", "Roadmap review", "Reading list"}));
    EXPECT_TRUE(screen->gatheredBeside());
    EXPECT_EQ(screen->gathered()->actionLines().size(), 3);

    // Notes only.
    Segmented* kinds = screen->kindPicker();
    ASSERT_TRUE(reloaded(
        screen, [&] { QTest::mouseClick(kinds, Qt::LeftButton, {}, kinds->segmentRect(2).center()); }));
    EXPECT_EQ(titles(screen), (QStringList{"Welcome to Nolvar", "Reading list"}));
    ASSERT_TRUE(reloaded(
        screen, [&] { QTest::mouseClick(kinds, Qt::LeftButton, {}, kinds->segmentRect(0).center()); }));

    // A project: its brief above the list.
    ProjectChip* launch = nullptr;
    for (ProjectChip* chip : screen->chips())
        if (chip->name() == "Launch")
            launch = chip;
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->count(), 1);
    ASSERT_TRUE(reloaded(screen, [&] { click(launch); }));
    EXPECT_EQ(titles(screen), QStringList{"Weekly sync"});
    ASSERT_TRUE(spinUntil([&] { return screen->brief()->isVisible(); }, 10000));
    shootBoth(screen, "project");

    // A search: one group without days, no gathered column and no brief.
    ASSERT_TRUE(reloaded(screen, [&] { click(screen->chips()[1]); })); // the chip in force clears it
    EXPECT_TRUE(screen->model().project().isEmpty());
    ASSERT_TRUE(reloaded(screen, [&] {
        click(screen->searchField());
        QTest::keyClicks(screen->searchField(), "roadmap");
    }));
    ASSERT_TRUE(spinUntil([&] { return titles(screen) == QStringList{"Roadmap review"}; }, 10000));
    EXPECT_TRUE(screen->list()->headerTexts().isEmpty());
    EXPECT_FALSE(screen->gathered()->isVisible());
    shootBoth(screen, "search");
    ASSERT_TRUE(reloaded(screen, [&] {
        click(screen->searchField());
        screen->searchField()->selectAll();
        QTest::keyClicks(screen->searchField(), "nothing like it");
    }));
    ASSERT_TRUE(spinUntil([&] { return screen->emptyState()->isVisible(); }, 10000));
    EXPECT_EQ(screen->emptyState()->titleLabel()->text(), "Nothing found");
    ASSERT_TRUE(reloaded(screen, [&] { click(screen->clearButton()); }));
    ASSERT_TRUE(spinUntil([&] { return screen->gathered()->isVisible(); }, 10000));

    // A narrow window puts the gathered column under the list.
    window->resize(820, 860);
    ASSERT_TRUE(spinUntil([&] { return !screen->gatheredBeside(); }));
    shootBoth(screen, "gathered-below");
    window->resize(1280, 860);
    ASSERT_TRUE(spinUntil([&] { return screen->gatheredBeside(); }));

    // A gathered action point opens its entry.
    click(screen->gathered()->lineWidgets().first());
    ASSERT_TRUE(spinUntil([&] { return app->model().place() == Place::entry("weekly-sync"); }));
}

TEST_F(BrainDisplay, ANoteKeptFromTheAddMenu) {
    BrainScreen* screen = openBrain();
    ASSERT_TRUE(screen);
    click(screen->addButton());
    // The menu opens inside the window, under the button at the header's end.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen->addMenu(), patientMs));
    const QRect inside = QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    EXPECT_TRUE(inside.contains(screen->addMenu()->geometry()))
        << screen->addMenu()->geometry().right() << " > " << inside.right();
    pick(screen->addMenu(), "Add a note");
    ASSERT_TRUE(spinUntil([&] { return screen->composer() && screen->composer()->isVisible(); }));
    EXPECT_EQ(screen->entry(), "note");
    // A press in the body under the text's line puts the caret in the text.
    QWidget* text = screen->composer()->textField();
    QWidget* body = text->parentWidget();
    ASSERT_TRUE(spinUntil([&] { return body->height() > text->geometry().bottom() + 6; }));
    const QPoint under(text->geometry().center().x(), (text->geometry().bottom() + body->height()) / 2);
    ASSERT_EQ(body->childAt(under), nullptr);
    QTest::mouseClick(body, Qt::LeftButton, {}, under);
    ASSERT_TRUE(spinUntil([&] { return text->hasFocus(); }));
    QTest::keyClicks(text, "Call the venue about the launch dinner");
    shoot("brain", "composer-light.png", 200);
    ASSERT_TRUE(spinUntil([&] { return screen->composer()->canKeep(); }));
    const int before = screen->model().loadsStarted();
    click(screen->composer()->keepButton());
    ASSERT_TRUE(spinUntil([&] { return !screen->composer() && screen->entry().isEmpty(); }));
    ASSERT_TRUE(spinUntil([&] { return screen->receiptViews().size() == 1; }));
    ASSERT_TRUE(spinUntil(
        [&] {
            return screen->keeping().receipts().first().state == "done" &&
                   screen->model().loadsStarted() > before;
        },
        20000));
    ASSERT_TRUE(spinUntil([&] { return screen->list()->entries().size() == 5; }, 10000));
    shoot("brain", "kept-light.png", 200);
}

// A gathered action point or decision too long for one line wraps, and its line grows to hold it: every
// line of the main text shows whole, its second text under it, and no line runs into the next one. Beside
// the list and under it.
TEST_F(BrainDisplay, LongGatheredLinesWrapAndTheirRowsGrow) {
    auto& db = service->database();
    ASSERT_TRUE(
        db.exec("UPDATE brain_points SET text = ? WHERE memory_id = 'weekly-sync' AND kind = 'action' "
                "AND position = 0",
                {std::string("Send the press kit to the printers and ask them for a proof of the "
                             "cover before the end of the week")}));
    ASSERT_TRUE(db.exec("UPDATE brain_points SET text = ? WHERE memory_id = 'weekly-sync' AND kind = "
                        "'decision'",
                        {std::string("The beta opens on the first of the month, and the waiting list is "
                                     "let in by the hundred")}));
    BrainScreen* screen = openBrain();
    ASSERT_TRUE(screen);
    GatheredColumn* column = screen->gathered();
    ASSERT_TRUE(spinUntil([&] { return column->isVisible() && column->lineWidgets().size() == 5; }, 10000));

    // What is wrong with the lines as laid out now; empty when each shows whole and apart.
    const auto faults = [column]() {
        QStringList out;
        int wrapped = 0;
        QRect previous;
        QWidget* previousSection = nullptr;
        for (QWidget* line : column->lineWidgets()) {
            auto* main = line->findChild<TokenLabel*>(QStringLiteral("main"));
            auto* second = line->findChild<TokenLabel*>(QStringLiteral("second"));
            if (!main) {
                out.append(QStringLiteral("a line without its text"));
                continue;
            }
            const int needed = main->heightForWidth(main->width());
            const int oneLine = main->heightForWidth(100000);
            wrapped += needed > oneLine * 3 / 2;
            if (main->height() < needed)
                out.append(QStringLiteral("\"%1\" is %2 high and needs %3")
                               .arg(main->text())
                               .arg(main->height())
                               .arg(needed));
            if (second && second->geometry().top() < main->geometry().bottom())
                out.append(QStringLiteral("the second text of \"%1\" runs over it").arg(main->text()));
            if (second && !line->rect().contains(second->geometry()))
                out.append(QStringLiteral("the second text of \"%1\" is cut").arg(main->text()));
            const QRect at(line->mapTo(column, QPoint(0, 0)), line->size());
            if (line->parentWidget() == previousSection && at.top() <= previous.bottom())
                out.append(QStringLiteral("\"%1\" starts at %2, inside the line above (to %3)")
                               .arg(main->text())
                               .arg(at.top())
                               .arg(previous.bottom()));
            previous = at;
            previousSection = line->parentWidget();
        }
        if (wrapped < 2)
            out.append(QStringLiteral("%1 long lines wrap, not 2").arg(wrapped));
        return out;
    };

    // Laid out once the column's layouts have run.
    const auto laidOut = [&] {
        return spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return faults().isEmpty();
        });
    };
    ASSERT_TRUE(screen->gatheredBeside());
    EXPECT_TRUE(laidOut()) << "beside the list: " << faults().join("; ").toStdString();
    shootBoth(screen, "gathered-long");

    window->resize(820, 860);
    ASSERT_TRUE(spinUntil([&] { return !screen->gatheredBeside(); }));
    EXPECT_TRUE(laidOut()) << "under the list: " << faults().join("; ").toStdString();
    shootBoth(screen, "gathered-long-below");
}
