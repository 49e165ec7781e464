/*
 * Pins the timing and geometry behind the waiting animations, mostly by calling functions of time
 * directly instead of watching a real animation. The tick and caption functions turn a moment into
 * opacity and offset, and the two dot models turn one into levels and drawn frames. Summarizing is
 * tested as a widget on top of its ConstellationModel: setDone starts the landing, and two signals
 * report its progress as frames are drawn. Reduced motion is a shared setting, so the test that
 * turns it on also turns it off again.
 */
#include "design/Appearance.h"
#include "design/ConstellationModel.h"
#include "design/ConstructModel.h"
#include "design/ErasingText.h"
#include "design/Fonts.h"
#include "design/Summarizing.h"
#include "design/Thinking.h"
#include "design/TickLeave.h"
#include "design/TickMark.h"

#include "support/Await.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// The desktop setting says whether animations are on, so the flag is inverted on its way in.
// Appearance is shared, so the value stays for later tests until it is set again.
void setReducedMotion(bool reduced) {
    Appearance::shared().applyPortalSetting(QStringLiteral("org.gnome.desktop.interface"),
                                            QStringLiteral("enable-animations"), QVariant(!reduced));
}

TEST(Ticks, statesOverTime) {
    EXPECT_EQ(TickMark::stateAt(0, false), (TickMark::State{0, 0.8}));
    EXPECT_EQ(TickMark::stateAt(500, false), (TickMark::State{1, 1}));
    EXPECT_EQ(TickMark::stateAt(0, true), (TickMark::State{0, 1}));
    const auto half = TickMark::stateAt(250, false);
    EXPECT_GT(half.opacity, 0.5); // ease-out: ahead of linear
    EXPECT_NEAR(half.scale, 0.8 + 0.2 * half.opacity, 1e-12);

    EXPECT_EQ(ErasingText::stateAt(0, false), (ErasingText::State{0, 1}));
    EXPECT_EQ(ErasingText::stateAt(500, false), (ErasingText::State{1, 1}));
    EXPECT_EQ(ErasingText::stateAt(0, true), (ErasingText::State{1, 0}));
    EXPECT_EQ(ErasingText::stateAt(300, true), (ErasingText::State{1, 1}));

    // The row rests for 500 ms and then leaves over 300 ms, so 650 is the halfway point. Opacity
    // falls to 0 while the shift grows to 16; with the second argument true the shift stays 0.
    EXPECT_EQ(TickLeave::stateAt(499, false), (TickLeave::State{1, 0}));
    EXPECT_EQ(TickLeave::stateAt(800, false), (TickLeave::State{0, 16}));
    EXPECT_EQ(TickLeave::stateAt(800, true), (TickLeave::State{0, 0}));
    const auto leaving = TickLeave::stateAt(650, false);
    EXPECT_GT(leaving.opacity, 0.5); // ease-in: behind linear
    EXPECT_NEAR(leaving.shift, 16 * (1 - leaving.opacity), 1e-12);
}

TEST(TickLeave, followsOnButNotItsFirstValue) {
    QWidget row;
    TickLeave already(&row, true);
    EXPECT_FALSE(already.isGone());
    EXPECT_EQ(row.graphicsEffect(), nullptr);

    QWidget other;
    TickLeave leave(&other, false);
    leave.setOn(true);
    ASSERT_TRUE(test::spinUntil([&] { return leave.isGone(); }, 3000));
    leave.setOn(false);
    EXPECT_FALSE(leave.isGone());
    EXPECT_EQ(other.graphicsEffect(), nullptr);

    // Turned back within the pause: visible at once.
    leave.setOn(true);
    // The condition never holds, so this just runs the event loop for 100 ms, well inside the 500
    // ms pause.
    test::spinUntil([] { return false; }, 100);
    leave.setOn(false);
    EXPECT_FALSE(leave.isGone());
}

TEST(ConstructModel, generatorAndTiming) {
    ConstructModel::Generator random(11);
    const double first[] = {0.5115870486, 0.5299464082, 0.6081185641, 0.5901576360};
    for (double expected : first)
        EXPECT_NEAR(random.next(), expected, 1e-10);

    struct Case {
        double t;
        double o;
        double l;
    };
    // Assembly runs from 1.4 to 4.2: a dot with lag 0.5 has both values at 0 up to its start and
    // at 1 from its end.
    const Case cases[] = {{0, 0, 0}, {1.39, 0, 0}, {1.4, 0, 0}, {4.2, 1, 1}, {4.7, 1, 1}, {5.19, 1, 1}};
    for (const Case& c : cases) {
        const auto timing = ConstructModel::dotTiming(0.5, c.t);
        EXPECT_DOUBLE_EQ(timing.o, c.o) << c.t;
        EXPECT_DOUBLE_EQ(timing.l, c.l) << c.t;
    }
    // The last dot is a full tile by the end of assembly; back on the sphere at the loop's end.
    EXPECT_NEAR(ConstructModel::dotTiming(0.999, 4.1999).l, 1, 1e-3);
    EXPECT_NEAR(ConstructModel::dotTiming(0.999, 6.5999).o, 0, 1e-3);
    EXPECT_EQ(ConstructModel::markOpacity(0.5), 0);
    EXPECT_EQ(ConstructModel::markOpacity(4.7), 1);
    EXPECT_EQ(ConstructModel::markOpacity(6.6), 0);
    // This is 3.808, 86 percent of the way through assembly, where the mark has still not begun to
    // show.
    EXPECT_EQ(ConstructModel::markOpacity(1.4 + 2.8 * 0.86), 0);

    EXPECT_NEAR(Thinking::loopTime(0), 0, 1e-12);
    // Real milliseconds are stretched onto a loop of 6.6: 3000 * 6.6 / 6000 = 3.3, and 6000 wraps
    // to 0.
    EXPECT_NEAR(Thinking::loopTime(3000), 3.3, 1e-12);
    EXPECT_NEAR(Thinking::loopTime(6000), 0, 1e-9);
    EXPECT_NEAR(ConstructModel::clockKey(0, -1), 0, 1e-12);
    EXPECT_NEAR(ConstructModel::clockKey(1, 0), M_PI / 2, 1e-12); // clockwise on screen
}

TEST(ConstructModel, deterministicCloseToTheCountAndSafeWhenEmpty) {
    const ConstructModel a(300);
    const ConstructModel b(300);
    EXPECT_EQ(a.dots(), b.dots());
    EXPECT_GT(a.dots().size(), 240);
    EXPECT_LT(a.dots().size(), 360);
    for (const auto& dot : a.dots()) {
        EXPECT_GE(dot.lag, 0);
        EXPECT_LT(dot.lag, 1);
        EXPECT_LE(std::abs(dot.m.x()), 50);
        EXPECT_NEAR(std::hypot(dot.s.x, dot.s.y, dot.s.z), 52, 1e-9);
    }
    EXPECT_EQ(ConstructModel::cached(300).get(), ConstructModel::cached(300).get());
    EXPECT_TRUE(ConstructModel(0).dots().isEmpty());
    QImage blank(400, 400, QImage::Format_Grayscale8);
    blank.fill(0);
    // An all-black picture leaves nowhere to put a dot, so the model comes out empty with spacing
    // 0.
    const ConstructModel empty(300, blank);
    EXPECT_TRUE(empty.dots().isEmpty());
    EXPECT_EQ(empty.spacing(), 0);
}

TEST(ConstructModel, stillPictureIsTheSolidBrandMark) {
    const ConstructModel model(300);
    QImage image(190, 190, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    model.draw(p, true, false, 190, 190, ConstructModel::stillTime);
    p.end();
    // The mark fills its centre's surroundings in (0, 103, 255); the far corner stays clear.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    int brand = 0;
    for (int y = 0; y < 190; ++y)
        for (int x = 0; x < 190; ++x)
            if (image.pixel(x, y) == qRgb(0, 103, 255))
                ++brand;
    EXPECT_GT(brand, 1000);
}

TEST(ConstellationModel, gatherLevelGeometryAndPalette) {
    struct Case {
        double x;
        double level;
    };
    // The level rises from about 0.5 to 2.2 and falls from about 5.6 to 7.3, so 1.35 and 6.45 are
    // midpoints. The last case is one loop of 7.6 later and reads like 2.2.
    const Case cases[] = {{0, 0},    {0.49, 0},   {1.35, 0.5}, {2.2, 1},
                          {5.59, 1}, {6.45, 0.5}, {7.3, 0},    {7.6 + 2.2, 1}};
    for (const Case& c : cases)
        EXPECT_NEAR(ConstellationModel::gatherLevel(c.x), c.level, 1e-9) << c.x;

    const auto g = ConstellationModel::geometry(400, 384, 64);
    EXPECT_EQ(g.centre, QPointF(200, 224));
    EXPECT_NEAR(g.radius, 52.8, 1e-9);
    EXPECT_NEAR(2.6 * g.radius, 137.28, 1e-9);

    const ConstellationModel model(3);
    EXPECT_EQ(model.palette().size(), 4);
    const auto mid = model.colorAt(0.125); // halfway from the first colour to the second
    EXPECT_DOUBLE_EQ(mid[0], (124 + 214) / 2.0);
    EXPECT_EQ(model.colorAt(-0.75), model.colorAt(0.25));
    const auto colors = model.textGradient(true, 99);
    EXPECT_EQ(colors[0], QColor(124, 92, 255));

    const ConstellationModel single(5, ConstellationModel::RGB{255, 255, 255});
    EXPECT_EQ(single.colorAt(0.37), (ConstellationModel::RGB{255, 255, 255}));
    // One dot is placed, not divided by zero.
    const ConstellationModel one(1);
    EXPECT_TRUE(std::isfinite(one.dots()[0].s[1]));
}

TEST(ConstellationModel, ownRandomSourceLandingAndFrameTime) {
    int draws = 0;
    // Two dots draw six numbers each, in a fixed order, and the source repeats 0/6 to 5/6. The
    // fourth draw becomes lag and the fifth jit, so a reordered draw shows up below.
    ConstellationModel model(2, std::nullopt, [&] { return (draws++ % 6) / 6.0; });
    EXPECT_EQ(draws, 12);
    EXPECT_DOUBLE_EQ(model.dots()[0].lag, 3 / 6.0);
    EXPECT_DOUBLE_EQ(model.dots()[0].jit, 1 + 0.05 * (4 / 6.0 - 0.5));

    QImage image(320, 384, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    model.draw(p, false, 320, 384, 10, 64);
    EXPECT_DOUBLE_EQ(model.last(), 10);
    EXPECT_GT(model.spin(), 0); // the first frame counts at most 0.05 s
    EXPECT_LE(model.spin(), 0.05 * 3);
    const double angle = model.angle();
    model.draw(p, false, 320, 384, 9, 64); // time going backwards turns nothing
    EXPECT_DOUBLE_EQ(model.angle(), angle);

    model.land(3.0);
    // A landing keeps its first start: the second call leaves landAt at 3, and the level is taken
    // from that moment, where the loop is fully gathered.
    model.land(5.0);
    EXPECT_EQ(model.landAt(), 3.0);
    EXPECT_DOUBLE_EQ(model.gatherFrom(), ConstellationModel::gatherLevel(3.0));
    // Counted from the landing at 3, frames 0.9, 1.1 and 3.9 later raise neither flag, the first,
    // then both.
    EXPECT_EQ(model.draw(p, false, 320, 384, 3.9, 64), (ConstellationModel::Flags{false, false}));
    EXPECT_EQ(model.draw(p, false, 320, 384, 4.1, 64), (ConstellationModel::Flags{true, false}));
    EXPECT_EQ(model.draw(p, false, 320, 384, 6.9, 64), (ConstellationModel::Flags{true, true}));
}

TEST(Summarizing, reducedMotionReportsBothAtOnce) {
    setReducedMotion(true);
    Summarizing view;
    QSignalSpy writing(&view, &Summarizing::writing);
    QSignalSpy gone(&view, &Summarizing::gone);
    EXPECT_EQ(view.height(), 384);
    // No event loop runs here: with reduced motion both signals come from inside setDone and no
    // landing begins.
    view.setDone(true);
    EXPECT_EQ(writing.count(), 1);
    EXPECT_EQ(gone.count(), 1);
    EXPECT_FALSE(view.model().landAt());
    setReducedMotion(false);
    EXPECT_EQ(Summarizing::captions().size(), 5);
}

TEST(Summarizing, theOldCaptionSinksAsTheNewOneRisesFromBelow) {
    using Place = Summarizing::CaptionPlace;
    struct Case {
        double change;
        bool hasPrevious;
        Place place;
    };
    // With a previous caption the change splits in two: up to 0.5 the old one fades and sinks by
    // 8, then the new one rises. At 0.25 that is opacity 0.5 and 8 * 0.5 = 4. Without one, the new
    // caption has the whole span, so at 0.5 it is already half shown.
    const Case cases[] = {
        {0.0, true, {true, 1.0, 0.0}},   {0.25, true, {true, 0.5, 4.0}}, {0.5, true, {false, 0.0, 8.0}},
        {0.75, true, {false, 0.5, 4.0}}, {1.0, true, {false, 1.0, 0.0}}, {0.5, false, {false, 0.5, 4.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        EXPECT_EQ(Summarizing::captionPlace(c.change, c.hasPrevious), c.place);
    }
}

TEST(Summarizing, landingReportsOnceAfterTheFrame) {
    setReducedMotion(false);
    Summarizing view;
    view.resize(400, 384);
    QSignalSpy writing(&view, &Summarizing::writing);
    QSignalSpy gone(&view, &Summarizing::gone);
    view.setDone(true);
    ASSERT_TRUE(view.model().landAt());
    QImage image(400, 384, QImage::Format_ARGB32_Premultiplied);
    view.render(&image); // a frame before the landing has run long enough
    // The signals follow the frame, so pending events must run before a count of 0 means anything.
    QCoreApplication::processEvents();
    EXPECT_EQ(writing.count(), 0);
    view.model().land(0); // already landing: changes nothing
    // The view is never shown, so the condition renders each frame itself to move the landing on.
    ASSERT_TRUE(test::spinUntil(
        [&] {
            view.render(&image);
            return gone.count() == 1;
        },
        6000));
    EXPECT_EQ(writing.count(), 1);
    view.render(&image);
    QCoreApplication::processEvents();
    EXPECT_EQ(gone.count(), 1);
}

} // namespace
