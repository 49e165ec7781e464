// The dashboard's views offscreen: the days chart's pointer, clicks and keys, the map's tiles with their
// names, hover and keyboard cards, the ring's hover by angle and by row, the limit ring and the dot cloud
// under reduced motion, and the tab's parts against the stand-in.

#include "client/Reading.h"
#include "design/Appearance.h"
#include "support/Await.h"
#include "support/ServiceFixture.h"
#include "usage/DaysChart.h"
#include "usage/FloatingCard.h"
#include "usage/Highlight.h"
#include "usage/LimitRing.h"
#include "usage/MeasurePicker.h"
#include "usage/ModelsRing.h"
#include "usage/TileConstellation.h"
#include "usage/UsageTab.h"
#include "usage/UsesMap.h"
#include "usage/UsesTile.h"
#include "usage/model/UsageFigures.h"
#include "usage/model/UsageModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using namespace nolvar::usage;

namespace {

Space viewSpace(const QString& id) {
    Space space;
    space.id = id;
    return space;
}

JSON parseViews(const char* text) {
    return JSON::parse(QByteArray(text));
}

// The desktop setting says whether animations are enabled, hence the negation: setReduced(true)
// sends false. It lands in the shared Appearance, so it outlasts the widgets of the test that set
// it.
void setReduced(bool reduced) {
    Appearance::shared().applyPortalSetting("org.gnome.desktop.interface", "enable-animations",
                                            QVariant(!reduced));
}

// A host window that is a card layer, as the tab is.
struct Host {
    QWidget window;
    // The window is made a layer before any view is put in it, since the views' floating cards
    // become children of the window and not of the view.
    Host() {
        FloatingCard::makeLayer(&window);
        window.resize(900, 700);
    }
    // Hands the child to the window, which deletes it along with the host. The geometry comes
    // after setParent, which moves a widget to the parent's origin, and the child is shown by name
    // because setParent also hides it.
    template <typename T> T* put(T* child, const QRect& geometry) {
        child->setParent(&window);
        child->setGeometry(geometry);
        window.show();
        child->show();
        // Focus events reach only the active window.
        QApplication::setActiveWindow(&window);
        return child;
    }
};

// The tokens add up to 102, the base of the shares expected below. Recall, search, cards and brief
// (2.5, 2, 1.5 and 1) are small enough to be merged, index at 5 keeps a tile, and report at 0 gets
// none.
const char* const surfaces = R"([
    {"surface": "answer", "tokens": 40, "calls": 1204}, {"surface": "chat", "tokens": 30, "calls": 9},
    {"surface": "summary", "tokens": 20, "calls": 3}, {"surface": "index", "tokens": 5},
    {"surface": "recall", "tokens": 2.5}, {"surface": "search", "tokens": 2}, {"surface": "cards", "tokens": 1.5},
    {"surface": "brief", "tokens": 1}, {"surface": "report", "tokens": 0}])";

} // namespace

class UsageViews : public ::testing::Test {
protected:
    // The motion setting is shared by the whole process, so it is put back after each test here,
    // also when an assertion ended the test early.
    void TearDown() override { setReduced(false); }
};

TEST_F(UsageViews, DaysChartFollowsThePointerClicksAndKeys) {
    setReduced(true);
    Host host;
    auto* chart = host.put(new DaysChart, QRect(0, 200, 652, 260));
    // An empty daily list still gives a row for each day, which is why days[3] can be filled in
    // below.
    JSONArray days = usageDays(parseViews(R"({"daily": []})"));
    days[3].set("calls", 5);
    // The key "a" matches the model handed to setData, whose label then names this day's row in
    // the card: "Alpha".
    days[3].set("models", parseViews(R"({"a": {"calls": 5}})"));
    chart->setData(days, {parseViews(R"({"model": "a", "label": "Alpha", "slot": 1})")}, Measure::calls);
    EXPECT_TRUE(spinUntil([&] { return chart->grown() == 1; }, 5000)); // reduced motion still grows them
    // 600 points for 30 days make columns 20 wide, the measure behind the x positions used below.
    EXPECT_EQ(chart->plotWidth(), 600);
    EXPECT_TRUE(chart->accessibleName().startsWith("Usage by day, last 30 days: "));
    // 29 separators stand between 30 days. Day 3 is not the last, so its figure is followed by a
    // semicolon in the check below.
    EXPECT_EQ(chart->accessibleName().count("; "), 29);
    EXPECT_TRUE(chart->accessibleName().contains(", 5;"));

    // x 600 is the plot's right edge, where a column 30 would begin; it still counts as the last
    // day, 29.
    QTest::mouseMove(chart, QPoint(600, 80));
    EXPECT_EQ(chart->hot(), 29);
    EXPECT_TRUE(chart->floatingCard()->isVisible());
    // The card of a late day ends at the day's right edge and floats 8 points above the plot.
    const QRect card = chart->floatingCard()->cardGeometry();
    // The card is a child of the host window, so the plot's corner is mapped into that window's
    // coordinates before the two are compared.
    const QPoint plot = chart->mapTo(&host.window, QPoint(0, int(DaysChart::plotTop)));
    // QRect's bottom and right name the last pixel inside the rectangle, so one is added to get
    // the edge itself.
    EXPECT_NEAR(card.bottom() + 1, plot.y() - 8, 1);
    EXPECT_NEAR(card.right() + 1, plot.x() + 600, 1);
    EXPECT_EQ(chart->floatingCard()->parentWidget(), &host.window);
    // 65 / 20 is 3.25, so the pointer is on day 3, which spans 60 to 80.
    QTest::mouseMove(chart, QPoint(65, 80));
    EXPECT_EQ(chart->hot(), 3);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chart, &leave);
    EXPECT_EQ(chart->hot(), std::nullopt);
    EXPECT_FALSE(chart->floatingCard()->isVisible());

    // A click on a day opens its card and a second click on the same day closes it.
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(65, 80));
    EXPECT_EQ(chart->hot(), 3);
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(65, 80));
    EXPECT_EQ(chart->hot(), std::nullopt);
    // The strip above the plot, where the axis's top figure stands, is not a day: a click there opens and
    // closes nothing.
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(65, 4));
    EXPECT_EQ(chart->hot(), std::nullopt);
    // With day 3 open, a click in the strip must leave it open. The last click closes it again, so
    // the keys below start with no day chosen.
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(65, 80));
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(65, 4));
    EXPECT_EQ(chart->hot(), 3);
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(65, 80));

    chart->setFocus();
    // With no day chosen, Left starts at the newest day, 29, and then steps back to 28.
    QTest::keyClick(chart, Qt::Key_Left);
    EXPECT_EQ(chart->hot(), 29);
    QTest::keyClick(chart, Qt::Key_Left);
    EXPECT_EQ(chart->hot(), 28);
    EXPECT_TRUE(chart->floatingCard()->isVisible());
    EXPECT_EQ(chart->floatingCard()->card().lines.size(), 2); // a day without models has no rows
    QTest::keyClick(chart, Qt::Key_Home);
    EXPECT_EQ(chart->floatingCard()->card().lines.size(), 2);
    // Home went to day 0, so three steps right reach day 3, the one day with a model: its card has
    // a third line.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(chart, Qt::Key_Right);
    EXPECT_EQ(chart->floatingCard()->card().lines.size(), 3);
    EXPECT_EQ(chart->floatingCard()->card().lines[2].text, "Alpha");
    QTest::keyClick(chart, Qt::Key_Escape);
    EXPECT_EQ(chart->hot(), std::nullopt);
}

// The bars grow from 2 % of their height when first shown: over half a second, and with reduced motion
// still, over the shorter 0.3 s.
TEST_F(UsageViews, BarsGrowInAlsoWithReducedMotion) {
    for (const bool reduced : {false, true}) {
        setReduced(reduced);
        Host host;
        // The chart is filled before it gets a parent, so the height it waits at can be read
        // before showing it starts the growth.
        auto* chart = new DaysChart;
        chart->setData(usageDays(JSON()), {}, Measure::tokens);
        EXPECT_DOUBLE_EQ(chart->grown(), 0.02);
        host.put(chart, QRect(0, 200, 652, 260));
        // Read right after showing, with no turn of the event loop between: a chart that skipped
        // the growth would already be at 1.
        EXPECT_LT(chart->grown(), 1) << reduced;
        EXPECT_EQ(chart->growMs(), reduced ? 300 : 500);
        EXPECT_TRUE(spinUntil([&] { return chart->grown() == 1; }, 5000)) << reduced;
    }
}

TEST_F(UsageViews, MapTilesAreNamedAndOpenTheirCardFromPointerAndKeyboard) {
    setReduced(true);
    Host host;
    auto* map = host.put(new UsesMap, QRect(0, 200, 700, 400));
    map->setData(readList(parseViews(surfaces)), Measure::tokens);
    // The five tiles are answer, chat, summary, index and the merged one.
    ASSERT_TRUE(spinUntil([&] { return map->tiles().size() == 5; }));
    EXPECT_EQ(map->area()->height(), 280);
    UsesTile* answer = map->tile("answer");
    UsesTile* chat = map->tile("chat");
    ASSERT_TRUE(answer && chat);
    EXPECT_EQ(answer->accessibleName(), "Answers: 40");
    EXPECT_EQ(answer->shade(), 100);
    // Report used 0 tokens, so it is named in the free line and has no tile.
    EXPECT_EQ(map->freeLine(), "Free: Report");
    EXPECT_EQ(map->smallLine(), "");

    // Keyboard focus opens the card, as hovering does.
    answer->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(map->hot(), "answer");
    // The other tiles dim over 0.15 s, with reduced motion too: a fade moves nothing.
    EXPECT_GT(chat->dim(), 0.6);
    // The dimming is an animated floating-point value, so it is compared within a tolerance and
    // not for equality.
    EXPECT_TRUE(spinUntil([&] { return std::abs(chat->dim() - 0.6) < 1e-9; }, 2000));
    ASSERT_TRUE(map->floatingCard()->isVisible());
    const auto& lines = map->floatingCard()->card().lines;
    ASSERT_EQ(lines.size(), 3);
    // 40 of 102 tokens is 39.2 %, shown as 39%. The requests come from the surface's calls, though
    // the map measures tokens.
    EXPECT_EQ(lines[2].text, "1,204 requests · 39%");
    // Entering B and then leaving A keeps B.
    QEvent leave(QEvent::Leave);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // The leave of the old tile can arrive after the enter of the new one. It may clear the choice
    // only while its own tile is the hot one, or the card would close on the way from tile to
    // tile.
    QApplication::sendEvent(chat, &enter);
    QApplication::sendEvent(answer, &leave);
    EXPECT_EQ(map->hot(), "chat");
    // Chat is already hot from the enter event, so this click closes its card instead of opening
    // it.
    QTest::mouseClick(chat, Qt::LeftButton);
    EXPECT_EQ(map->hot(), std::nullopt);

    // The merged tile's card names its surfaces in merge order.
    UsesTile* merged = map->tile(mergedKey);
    ASSERT_TRUE(merged);
    QTest::mouseClick(merged, Qt::LeftButton);
    ASSERT_EQ(map->floatingCard()->card().lines.size(), 3);
    // Merge order runs from the smallest up: brief 1, cards 1.5, search 2, recall 2.5.
    EXPECT_EQ(map->floatingCard()->card().lines[2].text, "Briefs, Cards, Search, Recalling");
}

TEST_F(UsageViews, NegativeAndZeroSurfacesNeverBreakTheMap) {
    setReduced(true);
    Host host;
    auto* map = host.put(new UsesMap, QRect(0, 200, 500, 400));
    // 10 - 40 + 0 gives a total of -30.
    map->setData(readList(parseViews(R"([{"surface": "answer", "tokens": 10, "calls": 2},
                                    {"surface": "refund", "tokens": -40}, {"surface": "chat", "tokens": 0}])")),
                 Measure::tokens);
    // The total is below zero: no map area, but nothing divides by it either.
    EXPECT_EQ(map->area()->height(), 0);
    // A surface at zero is listed as free even when there is no map to draw. The refund, below
    // zero, is not listed.
    EXPECT_EQ(map->freeLine(), "Free: Slack");
    map->setData(readList(parseViews(R"([{"surface": "answer", "tokens": 10, "calls": 2},
                                    {"surface": "refund", "tokens": -10}, {"surface": "chat", "tokens": 0}])")),
                 Measure::tokens);
    // 10 - 10 leaves a total of exactly 0, the case where a share would divide by zero.
    EXPECT_EQ(map->area()->height(), 0);
    map->setData(readList(parseViews(R"([{"surface": "answer", "tokens": 10, "calls": 2},
                                    {"surface": "refund", "tokens": -5}])")),
                 Measure::tokens);
    // 10 - 5 leaves a total of 5, so the map is drawn again after the two replies without one.
    ASSERT_TRUE(spinUntil([&] { return map->tile("answer"); }));
    EXPECT_EQ(map->area()->height(), 320);
    map->tile("answer")->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(map->floatingCard()->card().lines.size(), 3);
    // The share is taken of the net total: 10 / 5 is 200%, and it is not capped at 100%.
    EXPECT_EQ(map->floatingCard()->card().lines[2].text, "2 requests · 200%");
}

TEST_F(UsageViews, RingPicksModelsByAngleAndByRow) {
    setReduced(true);
    Host host;
    auto* ring = host.put(new ModelsRing, QRect(0, 0, 700, 260));
    ring->setData(readList(parseViews(R"([{"model": "a", "label": "Alpha", "calls": 75, "slot": 1, "usd": 2},
                                     {"model": "b", "label": "Beta", "calls": 25, "errors": 2}])")),
                  Measure::calls, true, "model", false);
    RingFace* face = ring->face();
    EXPECT_EQ(face->drawn(), 1);
    // Slices run clockwise from the top around the centre at (96, 96). Alpha's 75 % covers the top
    // round to the left side, and Beta has the last quarter, from the left back to the top. The
    // centre itself belongs to no slice.
    QTest::mouseMove(face, QPoint(96, 20));
    EXPECT_EQ(ring->hot(), "a");
    QTest::mouseMove(face, QPoint(96, 96));
    EXPECT_EQ(ring->hot(), std::nullopt);
    QTest::mouseMove(face, QPoint(20, 96));
    EXPECT_EQ(ring->hot(), "b");

    ASSERT_EQ(ring->rows().size(), 2);
    EXPECT_EQ(ring->rows()[0]->figure(), "75");
    EXPECT_EQ(ring->rows()[0]->share(), "75%");
    // Beta's reply has errors but no token counts, and the missing counts read as 0.
    EXPECT_EQ(ring->rows()[1]->subLine(), "25 requests, 2 failed · 0 in, 0 out");
    EXPECT_EQ(ring->legendText(), "Alpha, 75, 75%; Beta, 25, 25%");
    QEvent leave(QEvent::Leave);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Beta is still hot from the pointer on the ring. Entering Alpha's row takes over, and the
    // late leave from Beta's row must not clear it.
    QApplication::sendEvent(ring->rows()[0], &enter);
    QApplication::sendEvent(ring->rows()[1], &leave);
    EXPECT_EQ(ring->hot(), "a");
    // The other row fades over 0.15 s, with reduced motion too: a fade moves nothing.
    EXPECT_GT(ring->rows()[1]->dim(), 0.5);
    EXPECT_TRUE(spinUntil([&] { return std::abs(ring->rows()[1]->dim() - 0.5) < 1e-9; }, 2000));

    // Spend with a model served free: "Free" and no share.
    ring->setData(
        readList(parseViews(R"([{"model": "a", "label": "Alpha", "usd": 2}, {"model": "b", "usd": null}])")),
        Measure::usd, false, "model", true);
    // A null spend is shown as "Free" with an empty share. It adds nothing to the total, so
    // Alpha's 2 of 2 makes 100%.
    EXPECT_EQ(ring->rows()[1]->figure(), "Free");
    EXPECT_EQ(ring->rows()[1]->share(), "");
    EXPECT_EQ(ring->rows()[0]->share(), "100%");
}

TEST_F(UsageViews, LimitRingAndConstellationFollowTheMotionSetting) {
    setReduced(false);
    Host host;
    auto* ring = host.put(new LimitRing(1.7), QRect(0, 0, 72, 72));
    // The value drawn is the progress of the ring's growth, not its share: it ends at 1 here for
    // 1.7 and, further down, for 0.004.
    EXPECT_LT(ring->drawn(), 1);
    EXPECT_TRUE(spinUntil([&] { return ring->drawn() == 1; }, 2000));
    auto* cloud = host.put(new TileConstellation(200), QRect(100, 0, 200, 200));
    EXPECT_TRUE(cloud->isRunning());
    cloud->hide();
    EXPECT_FALSE(cloud->isRunning());
    // Shown again first, so that the stop checked next comes from the motion setting and not from
    // being hidden.
    cloud->show();
    setReduced(true);
    EXPECT_FALSE(cloud->isRunning());
    auto* still = host.put(new LimitRing(0.004), QRect(0, 100, 72, 72));
    EXPECT_EQ(still->drawn(), 1);
    // 0.004 is 0.4 %, which is worded as "<1%" so that a little use does not read as none.
    EXPECT_EQ(still->accessibleName(), "Used: <1%");

    // The cloud stands still under reduced motion, but still fades in and, let go, fades out and goes.
    auto* fading = host.put(new TileConstellation(150), QRect(300, 0, 100, 100));
    EXPECT_FALSE(fading->isRunning());
    EXPECT_LT(fading->opacity(), 1);
    EXPECT_TRUE(spinUntil([&] { return fading->opacity() == 1; }, 2000));
    // The QPointer turns null when the widget is destroyed, so the test can watch the cloud go
    // without touching a dead object.
    QPointer<TileConstellation> leaving(fading);
    fading->leave();
    // Letting go must not delete the cloud at once: it is still there and still partly opaque
    // while it fades.
    ASSERT_TRUE(leaving);
    EXPECT_GT(leaving->opacity(), 0);
    EXPECT_TRUE(spinUntil(
        [&] {
            // A loop that only calls processEvents does not deliver deferred deletes, so the
            // predicate sends them itself.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return leaving.isNull();
        },
        2000));
}

namespace {

class UsageTabTest : public ServiceFixture {};

} // namespace

TEST_F(UsageTabTest, ShowsItsPartsForTheReply) {
    setReduced(true);
    // The reply is set before the tab is made, since the tab asks for it unprompted. Tokens in and
    // out add up to 5,000, the same as last month, while 12 calls against 24 is half. There is no
    // daily list.
    service.on("GET", "/api/usage", standin::Reply::json(200, R"({
        "month": {"usd": 3, "tokens_in": 4000, "tokens_out": 1000, "calls": 12},
        "last": {"usd": 1, "tokens": 5000, "calls": 24},
        "today": {"neurons": 2500, "calls": 1},
        "models": [{"model": "a", "label": "Alpha", "slot": 1, "calls": 12}],
        "surfaces": [{"surface": "answer", "tokens": 3}]})"));
    QWidget window;
    window.resize(900, 1600);
    auto* tab = new UsageTab(viewSpace("w1"), false, &window);
    // No layout holds the tab, so its size is set by hand. That width decides between the wide and
    // the compact form.
    tab->resize(900, 1600);
    window.show();
    ASSERT_TRUE(spinUntil([&] { return tab->picker(); }));
    EXPECT_EQ(tab->partTitles(), QStringList({"Last 30 days", "By model", "By use", "Free share"}));
    EXPECT_EQ(tab->measure(), Measure::tokens);
    // isVisibleTo asks whether the button itself is hidden within the tab, whatever the state of
    // the window around it.
    EXPECT_FALSE(tab->picker()->button(Measure::usd)->isVisibleTo(tab));
    MeasureButton* tokens = tab->picker()->button(Measure::tokens);
    EXPECT_EQ(tokens->figure(), "5,000");
    EXPECT_EQ(tokens->changeText(), "Same as last month");
    // The change is written with the minus sign U+2212, not a hyphen: (12 - 24) / 24 is -50 %.
    EXPECT_EQ(tab->picker()->button(Measure::calls)->changeText(),
              QString(QChar(0x2212)) + "50% on last month");
    EXPECT_EQ(tab->picker()->button(Measure::calls)->iconName(), "trending-down");
    ASSERT_EQ(tab->highlights().size(), 4);
    EXPECT_EQ(tab->highlights()[0]->value(), "None yet");
    EXPECT_EQ(tab->highlights()[1]->value(), "3K");
    // Without a daily list no day counts as used, yet the highlight is still shown, as "0 of 30".
    EXPECT_EQ(tab->highlights()[3]->value(), "0 of 30");
    ASSERT_EQ(tab->limitRings().size(), 2);
    // 2,500 neurons fill a quarter of the ring, so a whole one stands for 10,000.
    EXPECT_DOUBLE_EQ(tab->limitRings()[0]->part(), 0.25);

    QTest::mouseClick(tab->picker()->button(Measure::calls), Qt::LeftButton);
    EXPECT_EQ(tab->measure(), Measure::calls);
    EXPECT_TRUE(tab->picker()->button(Measure::calls)->isChecked());
    EXPECT_FALSE(tokens->isChecked());
    // Clicking the chosen button keeps it chosen.
    QTest::mouseClick(tab->picker()->button(Measure::calls), Qt::LeftButton);
    EXPECT_TRUE(tab->picker()->button(Measure::calls)->isChecked());

    tab->resize(500, 1600);
    EXPECT_TRUE(tab->compact());
    // The same button is read before and after the resize: going compact must keep the picker's
    // buttons alive and only shorten 5,000 to 5K.
    EXPECT_EQ(tokens->figure(), "5K");
}

TEST_F(UsageTabTest, AFailedLoadLeavesTheTabEmpty) {
    service.on("GET", "/api/usage", standin::Reply::json(500, R"({"error": "down"})"));
    QWidget window;
    auto* tab = new UsageTab(viewSpace("w1"), false, &window);
    window.show();
    // Waits until the request has reached the service, then lets the queued work run. Looking
    // sooner would find no picker merely because nothing had been answered yet.
    ASSERT_TRUE(spinUntil([&] { return service.requests().size() == 1; }));
    settle();
    EXPECT_FALSE(tab->picker());
    EXPECT_TRUE(tab->partTitles().isEmpty());
}
