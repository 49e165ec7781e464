// The geometry of the charts without widgets: scale tops, the days chart's slots, cards and bars, the ring's
// slices (gaps, shortest arcs) and its hit test, and the limit ring's colours.

#include "usage/model/ChartGeometry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::usage;

namespace {

JSON parse(const char* text) {
    return JSON::parse(QByteArray(text));
}

} // namespace

TEST(ChartGeometry, ScaleTops) {
    // Tops climb through 1, 2, 2.5, 5 and 10 times a power of ten: 130 goes up to 200 and 2.4 to
    // 2.5, while 250 already stands on a step and stays. Zero, a negative value, NaN and infinity
    // give 1, so a caller still gets a usable scale.
    const std::pair<double, double> cases[] = {
        {7, 10},
        {130, 200},
        {250, 250},
        {0.034, 0.05},
        {1, 1},
        {0, 1},
        {-5, 1},
        {1.0001, 2},
        {2, 2},
        {2.4, 2.5},
        {4.9, 5},
        {5.1, 10},
        {99999, 1e5},
        {1e308, 1e308},
        {std::numeric_limits<double>::quiet_NaN(), 1},
        {std::numeric_limits<double>::infinity(), 1},
    };
    // The tolerance is a share of the expected top, because the tops run from 0.05 to 1e308 and no
    // single absolute tolerance would suit both ends.
    for (const auto& [largest, top] : cases)
        EXPECT_NEAR(scaleTop(largest), top, top * 1e-12) << largest;
    EXPECT_EQ(scaleTop(JSONArray{parse(R"({"calls": 7})"), parse(R"({"calls": 3})")}, Measure::calls), 10);
}

TEST(ChartGeometry, DaysChartSlotsCardsAndBars) {
    // With 300 points for 30 slots each slot is 10 wide, so 155 falls in slot 15. The right edge
    // divides to 30, one past the last slot, and is held at 29; positions left of the chart are
    // held at 0. A chart without width or slots has no answer.
    EXPECT_EQ(slotAt(0, 300, 30), 0);
    EXPECT_EQ(slotAt(300, 300, 30), 29);
    EXPECT_EQ(slotAt(-4, 300, 30), 0);
    EXPECT_EQ(slotAt(155, 300, 30), 15);
    EXPECT_EQ(slotAt(10, 0, 30), std::nullopt);
    EXPECT_EQ(slotAt(10, 300, 0), std::nullopt);
    // The anchor changes between slots 5 and 6 and again between 23 and 24, so both sides of each
    // change are checked.
    EXPECT_EQ(cardAnchor(5), 0);
    EXPECT_EQ(cardAnchor(6), 0.5);
    EXPECT_EQ(cardAnchor(23), 0.5);
    EXPECT_EQ(cardAnchor(24), 1);

    // The slots are out of order on purpose: "x" has none, "z" has 9, and "idle" has no figure in
    // the day below.
    const JSONArray models{parse(R"({"model": "b", "slot": 2})"), parse(R"({"model": "x"})"),
                           parse(R"({"model": "a", "slot": 1})"), parse(R"({"model": "z", "slot": 9})"),
                           parse(R"({"model": "idle", "slot": 3})")};
    const JSON day = parse(R"({"calls": 100, "models": {"a": {"calls": 90}, "b": {"calls": 0.5},
                                                       "x": {"calls": 0.5}, "z": {"calls": 9}}})");
    // "idle" drops out, and the rest follow their slot rank: a 1, b 2, z 9, then x, whose missing
    // slot ranks as 99.
    const JSONArray shown = shownModels({day}, models, Measure::calls);
    QStringList order;
    for (const JSON& m : shown)
        order.append(m.member("model").text());
    EXPECT_EQ(order, QStringList({"a", "b", "z", "x"}));
    // Slot 9 reads as 0 through slotOf but keeps its 9 in slotRank, so it loses its own slot and
    // still sorts ahead of a model without one.
    EXPECT_EQ(slotOf(models[3]), 0);
    EXPECT_EQ(slotRank(models[3]), 9);
    EXPECT_EQ(slotRank(models[1]), 99);

    // The four models add up to the day's 100 calls, which is also the scale's top, so the bar
    // takes all 160 points.
    const Bar bar = barOf(day, shown, Measure::calls, 100, 160);
    EXPECT_EQ(bar.height, 160);
    ASSERT_EQ(bar.segments.size(), 4);
    // Four segments leave three gaps of 2 points, so 154 points are shared out: "a" gets 138.6,
    // while the 0.77 due to "b" is raised to 2.
    const double inner = 160 - 2 * 3;
    EXPECT_DOUBLE_EQ(bar.segments[0].height, inner * 0.9);
    EXPECT_DOUBLE_EQ(bar.segments[1].height, 2); // a tiny share still shows 2 points
    // A tiny day is 2 points; a day without model figures has no segments.
    EXPECT_EQ(barOf(parse(R"({"calls": 0.001})"), shown, Measure::calls, 100, 160).height, 2);
    EXPECT_TRUE(barOf(parse(R"({"calls": 5})"), shown, Measure::calls, 100, 160).segments.isEmpty());
    // The 2-point minimum is for days with a figure; a day of zero keeps no height.
    EXPECT_EQ(barOf(parse(R"({"calls": 0})"), shown, Measure::calls, 100, 160).height, 0);
}

TEST(ChartGeometry, RingSlicesKeepGapsAndShortestArcs) {
    const JSONArray two{parse(R"({"model": "a", "calls": 75, "slot": 1})"),
                        parse(R"({"model": "b", "calls": 25})")};
    // Positions are fractions of a full turn. Shares of 75 and 25 start at 0 and 0.75, and each
    // arc stops ringGap before the next start, which for the last one is the full turn.
    const QList<RingSlice> slices = ringSlices(two, Measure::calls);
    ASSERT_EQ(slices.size(), 2);
    EXPECT_DOUBLE_EQ(slices[0].from, 0);
    EXPECT_DOUBLE_EQ(slices[0].to, 0.75 - ringGap);
    EXPECT_DOUBLE_EQ(slices[1].from, 0.75);
    EXPECT_DOUBLE_EQ(slices[1].to, 1 - ringGap);
    EXPECT_EQ(slices[0].slot, 1);
    EXPECT_EQ(slices[1].slot, 0);

    // "b" has no calls and gets no slice, and the one slice left closes the ring without a gap.
    const QList<RingSlice> lone =
        ringSlices({parse(R"({"model": "a", "calls": 3})"), parse(R"({"model": "b"})")}, Measure::calls);
    ASSERT_EQ(lone.size(), 1);
    EXPECT_DOUBLE_EQ(lone[0].to, 1);

    const QList<RingSlice> tiny = ringSlices(
        {parse(R"({"model": "a", "calls": 997})"), parse(R"({"model": "b", "calls": 3})")}, Measure::calls);
    // A share of 3 in 1000 is only 0.003 of a turn, so the arc is drawn at ringShortest instead.
    // Subtracting two positions near 1 leaves rounding, hence the small tolerance.
    EXPECT_NEAR(tiny[1].to - tiny[1].from, ringShortest, 1e-15);

    EXPECT_TRUE(ringSlices({parse(R"({"model": "a", "calls": 0})")}, Measure::calls).isEmpty());
    // A negative entry shrinks the total below the others: no arcs rather than a division by nothing.
    EXPECT_TRUE(ringSlices({parse(R"({"model": "a", "calls": 5})"), parse(R"({"model": "b", "calls": -5})")},
                           Measure::calls)
                    .isEmpty());
}

TEST(ChartGeometry, RingHitTest) {
    // The slices are built by hand, so the hit test is checked apart from ringSlices.
    const QList<RingSlice> slices{{"a", 1, 0, 0.75 - ringGap}, {"b", 2, 0.75, 1 - ringGap}};
    // The centre is (96, 96), and 96 - 19.2 puts this point at radius 76.8. Turns count clockwise
    // from 12 o'clock, so 3 o'clock is 0.25, inside "a", and 9 o'clock is 0.75, where "b" starts.
    EXPECT_EQ(ringModelAt(96, 19.2, slices), "a");         // 12 o'clock on the band
    EXPECT_EQ(ringModelAt(96, 96, slices), std::nullopt);  // the hole
    EXPECT_EQ(ringModelAt(96, 7.5, slices), std::nullopt); // beyond the band
    EXPECT_EQ(ringModelAt(19.2, 96, slices), "b");         // 9 o'clock
    EXPECT_EQ(ringModelAt(172.8, 96, slices), "a");        // 3 o'clock
    // Just before 12 o'clock lies the last arc's gap.
    const double a = 1 - ringGap / 2;
    // Sine and cosine turn the fraction into a point on the same radius; the cosine is subtracted
    // because y grows downwards.
    EXPECT_EQ(ringModelAt(96 + 76.8 * std::sin(2 * ringPi * a), 96 - 76.8 * std::cos(2 * ringPi * a), slices),
              std::nullopt);
}

TEST(ChartGeometry, LimitRing) {
    // Both thresholds belong to the higher level: 0.8 already warns and 1 is already danger. NaN
    // compares false with any threshold and stays normal.
    EXPECT_EQ(limitLevel(0.79), LimitLevel::normal);
    EXPECT_EQ(limitLevel(0.8), LimitLevel::warning);
    EXPECT_EQ(limitLevel(1), LimitLevel::danger);
    EXPECT_EQ(limitLevel(1.7), LimitLevel::danger);
    EXPECT_EQ(limitLevel(std::numeric_limits<double>::quiet_NaN()), LimitLevel::normal);
    EXPECT_EQ(limitFraction(-1), 0);
    EXPECT_EQ(limitFraction(1.7), 1);
    // A small fraction is lengthened to about 0.0106 of a turn, while 0.5 passes through
    // unchanged.
    EXPECT_DOUBLE_EQ(limitEnd(0.004), 2 / (60 * ringPi));
    EXPECT_DOUBLE_EQ(limitEnd(0.5), 0.5);
}
