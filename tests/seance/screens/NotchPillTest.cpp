/*
 * Tests the pill that shows a running séance at the top of the screen, from pure geometry and text
 * up to a real window. The controller watches the séance, measures the chosen screen into a model,
 * and sizes the panel from that model, while the pill view inside draws the outline, live line,
 * clock and meter. Two kinds of time run here: the window's delayed shrink follows the test clock,
 * moved by hand, while the drawing's easing needs the event loop to spin. Tests therefore start
 * the controller, start listening and settle before they look at the panel.
 */
#include "ScreenFixture.h"

#include "design/Fonts.h"
#include "seance/screens/NotchController.h"
#include "seance/screens/NotchModel.h"
#include "seance/screens/NotchPanel.h"
#include "seance/screens/NotchPillView.h"
#include "seance/screens/NotchShape.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace nolvar;
using C = SeanceState::Case;
using Screen = NotchController::Screen;

namespace {

// A 1920 × 1080 screen with a 25-point panel along its top.
const Screen plainScreen{QRect(0, 0, 1920, 1080), QRect(0, 25, 1920, 1055), 0, 0, 0};
// A notched built-in display.
const Screen notchedScreen{QRect(1920, 0, 1512, 982), QRect(1920, 32, 1512, 950), 32, 650, 650};

class NotchPillTest : public test::ScreenFixture {
protected:
    // The base goes first because the controller is built on its séance and clock. The controller
    // is given one plain screen and index 0, so panel positions don't depend on the display the
    // tests run on.
    void SetUp() override {
        ScreenFixture::SetUp();
        controller = std::make_unique<NotchController>(*seance, clock);
        controller->setScreens([] { return QList<Screen>{plainScreen}; },
                               [] { return std::optional<int>(0); });
        // Counts each time the controller brings the app's window forward.
        controller->setReturn(app.get(), [this] { ++opened; });
    }
    // The controller holds a reference to the séance, so it must go before the base takes the
    // séance down.
    void TearDown() override {
        controller.reset();
        ScreenFixture::TearDown();
    }

    // Several rounds, because handling one queued event can post another that a single pass may
    // leave waiting.
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<NotchController> controller;
    int opened = 0;
};

} // namespace

// Frames are in desktop coordinates, while the model's middle is measured from the screen's own
// left edge. For the notched screen the housing is 1512 - 650 - 650 = 212 wide, its middle is 650
// + 106 = 756, and a 380-wide panel starts at 756 - 190 = 566, plus the screen's offset of 1920.
TEST(NotchGeometry, MeasuresTheScreenAndPlacesThePanel) {
    NotchModel model;
    NotchController::measure(notchedScreen, model);
    EXPECT_TRUE(model.hasNotch());
    EXPECT_EQ(model.notchWidth(), 212);
    EXPECT_EQ(model.notchHeight(), 32);
    EXPECT_EQ(model.midX(), 756);
    EXPECT_EQ(NotchController::panelFrame(notchedScreen, model), QRect(1920 + 566, 0, 380, 32));
    model.setExpanded(true);
    EXPECT_EQ(NotchController::panelFrame(notchedScreen, model), QRect(1920 + 566, 0, 380, 102));

    // Without a housing: a capsule centred 6 points under the top panel.
    NotchController::measure(plainScreen, model);
    // Measuring again clears the notch but leaves the model expanded, so the next frame is the
    // large one: 960 - 180 = 780 across, 25 + 6 = 31 down. Collapsed, it is 960 - 66 = 894.
    EXPECT_FALSE(model.hasNotch());
    EXPECT_EQ(model.notchWidth(), 0);
    EXPECT_EQ(model.midX(), 960);
    EXPECT_EQ(NotchController::panelFrame(plainScreen, model), QRect(780, 31, 360, 100));
    model.setExpanded(false);
    EXPECT_EQ(NotchController::panelFrame(plainScreen, model), QRect(894, 31, 132, 30));

    // A housing narrower than 160 points counts as 160.
    Screen narrow = notchedScreen;
    // The real gap is 1512 - 1400 = 112, which is raised to 160. The middle then counts from the
    // left edge of the gap, 700 + 80 = 780, not from the screen's centre at 756.
    narrow.auxLeft = 700;
    narrow.auxRight = 700;
    NotchController::measure(narrow, model);
    EXPECT_EQ(model.notchWidth(), 160);
    EXPECT_EQ(model.midX(), 780);

    // A notched screen wins over the given index. Without one the index decides, and a missing
    // index or an empty list gives no screen.
    EXPECT_EQ(NotchController::pickScreen({plainScreen, notchedScreen}, 0), 1);
    EXPECT_EQ(NotchController::pickScreen({plainScreen, plainScreen}, 1), 1);
    EXPECT_EQ(NotchController::pickScreen({plainScreen}, std::nullopt), std::nullopt);
    EXPECT_EQ(NotchController::pickScreen({}, 0), std::nullopt);
}

TEST(NotchGeometry, OutlinesAndClock) {
    EXPECT_EQ(NotchShape::outline(true, false), (NotchShape{6, 10, 0}));
    EXPECT_EQ(NotchShape::outline(true, true), (NotchShape{6, 20, 0}));
    EXPECT_EQ(NotchShape::outline(false, false), (NotchShape{0, 15, 15}));
    EXPECT_EQ(NotchShape::outline(false, true), (NotchShape{0, 18, 18}));
    // Halfway, the last two numbers are blended (15 to 20 gives 17.5, 15 to 0 gives 7.5), but the
    // first takes the target's 6 at once instead of 3.
    EXPECT_EQ(NotchShape::between({0, 15, 15}, {6, 20, 0}, 0.5), (NotchShape{6, 17.5, 7.5}));
    const QPainterPath notch = NotchShape{6, 10, 0}.path(QRectF(0, 0, 380, 32));
    EXPECT_EQ(notch.boundingRect(), QRectF(0, 0, 380, 32));
    EXPECT_TRUE(notch.contains(QPointF(190, 31)));
    // Inside the bounding box yet outside the shape: below the top edge the sides are set in by 6,
    // so x = 2 is already beyond them.
    EXPECT_FALSE(notch.contains(QPointF(2, 20)));

    // Seconds are cut, not rounded, so 3599.9 stays 59:59. The hours appear from 3600 on, and a
    // value that is not a number reads as zero.
    const std::vector<std::pair<double, QString>> clocks = {
        {0, "0:00"},       {5.9, "0:05"},     {754, "12:34"},      {3599.9, "59:59"},
        {3600, "1:00:00"}, {3723, "1:02:03"}, {36000, "10:00:00"}, {std::nan(""), "0:00"}};
    for (const auto& [seconds, text] : clocks)
        EXPECT_EQ(pillClock(seconds), text) << seconds;
}

TEST_F(NotchPillTest, LiveLinePrefersWhatIsBeingHeard) {
    // Holding one channel keeps the start unfinished, so the line for getting ready can be read
    // before the gate opens. The task is awaited only after that.
    audio->holdChannel = "Me";
    auto starting = seance->start(false);
    EXPECT_EQ(NotchPillView::liveLine(*seance), "Getting ready");
    audio->channelGate->set(true);
    ASSERT_TRUE(test::awaitVoid(std::move(starting)));
    EXPECT_EQ(NotchPillView::liveLine(*seance), "Listening");
    audio->channel("Them")->handler("we should", false, 1, 2);
    EXPECT_EQ(NotchPillView::liveLine(*seance), "we should");
    hear("Me", "First line", 0, 1);
    // An empty live text counts as nothing being heard, so the line falls back to the last one in
    // the transcript.
    audio->channel("Them")->handler("", false, 1, 2);
    EXPECT_EQ(NotchPillView::liveLine(*seance), "First line");
}

TEST_F(NotchPillTest, ShowsWhileTheSeanceRecordsAndOpensOnHover) {
    controller->start();
    // A second start must change nothing. The panel isn't made until a séance records.
    controller->start();
    EXPECT_TRUE(controller->isWatching());
    EXPECT_FALSE(controller->panel());

    startListening();
    settle();
    ASSERT_TRUE(controller->isShown());
    NotchPanel* panel = controller->panel();
    EXPECT_EQ(panel->geometry(), QRect(894, 31, 132, 30));
    EXPECT_FALSE(controller->model().open());

    controller->hover(true);
    // Two separate flags: expanded sets the window's size, open sets what is drawn. Opening raises
    // both at once so the drawing has room to grow.
    EXPECT_TRUE(controller->model().expanded());
    EXPECT_TRUE(controller->model().open());
    EXPECT_EQ(panel->geometry(), QRect(780, 31, 360, 100));

    // Leaving closes the drawing at once and shrinks the window 0.35 s later.
    controller->hover(false);
    EXPECT_FALSE(controller->model().open());
    EXPECT_TRUE(controller->collapsePending());
    // One millisecond short of the delay, the window must still be large.
    clock->advance(349);
    EXPECT_EQ(panel->geometry().size(), QSize(360, 100));
    clock->advance(1);
    EXPECT_EQ(panel->geometry(), QRect(894, 31, 132, 30));

    // Coming back within 0.35 s keeps the window open.
    controller->hover(true);
    controller->hover(false);
    clock->advance(200);
    controller->hover(true);
    // Well past the moment the first shrink was due, which shows that the return cancelled it and
    // didn't just postpone it.
    clock->advance(1000);
    EXPECT_EQ(panel->geometry().size(), QSize(360, 100));
    EXPECT_TRUE(controller->model().open());

    // A stop hides the pill and drops the pending shrink; the next séance starts collapsed.
    controller->hover(false);
    ASSERT_TRUE(test::awaitVoid(seance->stop()));
    settle();
    EXPECT_FALSE(controller->isShown());
    EXPECT_FALSE(controller->collapsePending());
    EXPECT_FALSE(controller->model().expanded());
    startListening();
    settle();
    EXPECT_TRUE(controller->isShown());
    // The same panel is hidden and shown again, not rebuilt, so its size has to be reset between
    // séances.
    EXPECT_EQ(controller->panel(), panel);
    EXPECT_EQ(panel->geometry().size(), QSize(132, 30));

    // A failed start hides it.
    ASSERT_TRUE(test::awaitVoid(seance->stop()));
    // A refused microphone makes the start fail, though its task still finishes.
    audio->micGranted = false;
    ASSERT_TRUE(test::awaitVoid(seance->start(false)));
    settle();
    EXPECT_FALSE(controller->isShown());
}

TEST_F(NotchPillTest, AClickBringsTheScreenForwardAndStopStopsFirst) {
    controller->start();
    startListening();
    settle();
    controller->hover(true);
    NotchPillView* pill = controller->panel()->pill();
    // The opening is eased in real time, so the test spins until it is complete before clicking at
    // positions on the open card.
    ASSERT_TRUE(test::spinUntil([&] { return pill->openness() == 1; }));

    QTest::mouseClick(pill, Qt::LeftButton, {}, QPoint(int(pill->pillRect().center().x()) - 60, 60));
    EXPECT_EQ(app->place(), Place::seance());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(seance->state(), SeanceState(C::listening));

    // Moves away first, so that the return to the séance is proved by the stop button and not left
    // over from the earlier click.
    app->setPlace(Place::brain());
    ASSERT_TRUE(pill->stopButton()->isVisible());
    QTest::mouseClick(pill->stopButton(), Qt::LeftButton);
    // Stopping takes time, so the second return is awaited. The séance is already idle by then,
    // which shows that the stop came before the window.
    ASSERT_TRUE(test::spinUntil([&] { return opened == 2; }));
    EXPECT_EQ(seance->state(), SeanceState(C::idle));
    EXPECT_EQ(app->place(), Place::seance());
    settle();
    EXPECT_FALSE(controller->isShown());
}

// Without a compositing manager (as here) the window is cut to the pill's outline, and the cut follows the
// outline as the pill opens and closes.
TEST_F(NotchPillTest, TheWindowIsCutToTheOutline) {
    if (NotchPanel::compositing())
        GTEST_SKIP() << "a compositing manager draws this desktop";
    controller->start();
    startListening();
    settle();
    NotchPanel* panel = controller->panel();
    NotchPillView* pill = panel->pill();
    ASSERT_TRUE(panel->isCut());
    // A mask is made of whole pixels while the outline may have fractions, hence the tolerance of
    // 1. An empty mask never passes.
    auto cutFollowsOutline = [&] {
        const QRegion mask = panel->mask();
        const QRectF shape = pill->outline().boundingRect();
        return !mask.isEmpty() && std::abs(mask.boundingRect().width() - shape.width()) <= 1 &&
               std::abs(mask.boundingRect().height() - shape.height()) <= 1 &&
               std::abs(mask.boundingRect().left() - shape.left()) <= 1;
    };
    EXPECT_TRUE(cutFollowsOutline());
    EXPECT_EQ(panel->mask().boundingRect().size(), QSize(132, 30));
    // The rounded ends are cut away, the middle is kept.
    EXPECT_FALSE(panel->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(panel->mask().contains(QPoint(66, 15)));

    // Every step of the opening moves the cut with the outline.
    int steps = 0;
    bool followed = true;
    QObject watching; // goes first, ending the watch
    QObject::connect(pill, &NotchPillView::outlineChanged, &watching, [&] {
        ++steps;
        // Once false it stays false, so a single step out of line fails the test even if later
        // ones match.
        followed = followed && cutFollowsOutline();
    });
    controller->hover(true);
    ASSERT_TRUE(test::spinUntil([&] { return pill->openness() == 1; }));
    // Without this, the check below would pass even if no step had been reported.
    EXPECT_GT(steps, 0);
    EXPECT_TRUE(followed);
    EXPECT_TRUE(cutFollowsOutline());
    EXPECT_EQ(panel->mask().boundingRect().size(), QSize(360, 100));
    EXPECT_FALSE(panel->mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(panel->mask().contains(QPoint(180, 50)));

    // Closed again, and the window shrunk: the cut is the small capsule once more.
    controller->hover(false);
    // The drawing closes in real time first. The window shrinks only when the test clock is moved
    // past its 350 ms.
    ASSERT_TRUE(test::spinUntil([&] { return pill->openness() == 0; }));
    clock->advance(350);
    EXPECT_EQ(panel->geometry().size(), QSize(132, 30));
    EXPECT_TRUE(cutFollowsOutline());
    EXPECT_EQ(panel->mask().boundingRect(), QRect(0, 0, 132, 30));
}

// While the card is open a new live line cross-fades with the old one; while closed it just replaces it.
TEST_F(NotchPillTest, TheLiveLineCrossFades) {
    controller->start();
    startListening();
    settle();
    NotchPillView* pill = controller->panel()->pill();
    EXPECT_EQ(pill->shownLine(), "Listening");
    // With the pill closed the old line is dropped at once, so nothing is left to fade.
    audio->channel("Me")->handler("hello", false, 1, 2);
    EXPECT_EQ(pill->shownLine(), "hello");
    EXPECT_TRUE(pill->fadingLine().isEmpty());

    controller->hover(true);
    ASSERT_TRUE(test::spinUntil([&] { return pill->openness() == 1; }));
    audio->channel("Me")->handler("hello there", false, 1, 2);
    EXPECT_EQ(pill->shownLine(), "hello there");
    EXPECT_EQ(pill->fadingLine(), "hello");
    ASSERT_TRUE(test::spinUntil([&] { return pill->fadingLine().isEmpty(); }));
    EXPECT_EQ(pill->shownLine(), "hello there");

    // The meter's colours ease too.
    audio->channel("Me")->level = 0.6f;
    clock->advance(100);
    ASSERT_TRUE(test::spinUntil([&] { return pill->meterGlow().amounts()[0] == 1; }));
}

// The meter is placed from the running time's width, so the time's digits keep one width: in a system
// font whose digits differ in width the meter stays put as the seconds pass.
TEST_F(NotchPillTest, TheMeterStaysPutAsTheSecondsPass) {
    QFont proportional(serifFamily());
    proportional.setPixelSize(13);
    const QFontMetricsF metrics(proportional);
    // If both digits are equally wide, the meter couldn't shift anyway and the test would prove
    // nothing.
    if (serifFamily().isEmpty() || metrics.horizontalAdvance(QStringLiteral("0:01")) ==
                                       metrics.horizontalAdvance(QStringLiteral("0:08")))
        GTEST_SKIP() << "the brand serif is missing or its digits share one width";
    const QFont before = QGuiApplication::font();
    QGuiApplication::setFont(proportional);
    // Puts the application's font back on every way out, including a failed assertion that returns
    // early, so later tests aren't drawn in the serif.
    struct Restore {
        QFont font;
        ~Restore() { QGuiApplication::setFont(font); }
    } restore{before};

    controller->start();
    startListening();
    audio->channel("Me")->level = 0.6f;
    settle();
    NotchPillView* pill = controller->panel()->pill();
    // The meter's left edge: the first blue column right of the pill's middle (the mark is on the left).
    auto meterLeft = [&] {
        const QImage image = pill->grab().toImage();
        const QRectF shape = pill->pillRect();
        for (int x = int(shape.center().x()); x < image.width(); ++x)
            for (int y = 0; y < int(shape.height()); ++y) {
                const QColor c = image.pixelColor(x, y);
                // Blue clearly above red marks the meter's colour. Scanning column by column from
                // the middle makes the first hit its left edge, and -1 means none was found.
                if (c.blue() - c.red() > 40)
                    return x;
            }
        return -1;
    };
    QList<int> lefts;
    for (int second = 1; second <= 8; ++second) {
        clock->advance(1000);
        settle();
        // Makes sure that the displayed text really changed on each pass. Stopping at 8 keeps the
        // seconds to one digit, as the pattern needs.
        ASSERT_EQ(pillClock(seance->elapsed()), QStringLiteral("0:0%1").arg(second));
        lefts << meterLeft();
    }
    // If the meter were never found, all eight values would be -1 and would count as equal below.
    ASSERT_GE(lefts.front(), 0);
    EXPECT_EQ(QSet<int>(lefts.begin(), lefts.end()).size(), 1) << lefts.front() << " to " << lefts.back();
}

// Takes the closed pictures before hovering and the open ones once the opening is complete, each
// in both themes. The title, level, three seconds and heard sentence give the pill something to
// draw.
TEST_F(NotchPillTest, PicturesOfThePill) {
    controller->start();
    startListening();
    seance->setTypedTitle("Quarterly planning with the design team");
    audio->channel("Me")->level = 0.6f;
    clock->advance(3000);
    hear("Them", "So the plan for the next quarter is to ship the new onboarding first", 1, 3);
    settle();
    NotchPanel* panel = controller->panel();
    for (bool dark : {false, true}) {
        setDark(panel, dark);
        shoot(panel, dark ? "pill-closed-dark" : "pill-closed-light");
    }
    controller->hover(true);
    ASSERT_TRUE(test::spinUntil([&] { return panel->pill()->openness() == 1; }));
    for (bool dark : {false, true}) {
        setDark(panel, dark);
        shoot(panel, dark ? "pill-open-dark" : "pill-open-light");
    }
}
