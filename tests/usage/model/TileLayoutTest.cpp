// The map of uses as geometry: tiles read from the reply, the squarified placement and the merge rules,
// checked on worked maps and as invariants (the tiles cover the map, none overlap, every drawn side is 48
// points or more) over many generated sets of surfaces.

#include "usage/model/TileLayout.h"

#include <QRandomGenerator>
#include <QRectF>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::usage;

namespace {

// Calls are set to twice the tokens, so a test can tell which of the two figures a tile took.
Tile tileOf(const char* key, double v) {
    return makeTile(JSON::object({{"surface", key}, {"tokens", v}, {"calls", v * 2}}), Measure::tokens);
}

// The labels keep the order of the tiles, so comparing them checks the order as well as the
// choice.
QStringList labels(const QList<Tile>& tiles) {
    QStringList out;
    for (const Tile& t : tiles)
        out.append(t.label);
    return out;
}

// The pointer leads into the given list and holds only while that list lives unchanged; it is null
// when no tile has the key.
const Tile* find(const QList<Tile>& tiles, const QString& key) {
    for (const Tile& t : tiles)
        if (t.key == key)
            return &t;
    return nullptr;
}

// Every laid tile inside the padded map, the areas adding up to it, no two overlapping, and every drawn
// side (but the merged tile's when its surfaces are listed instead) at least 48 points.
void expectInvariants(const TileLayout& layout, double w, double h) {
    // The tiles share out the map widened by 3 points on each side. A tile's drawn side is
    // therefore its laid side less 6, as the 48-point check below takes it.
    const QRectF outer(-3, -3, w + 6, h + 6);
    double area = 0;
    for (const Tile& t : layout.laid) {
        const QRectF box(t.x, t.y, t.w, t.h);
        EXPECT_GE(box.left(), outer.left() - 1e-6);
        EXPECT_GE(box.top(), outer.top() - 1e-6);
        EXPECT_LE(box.right(), outer.right() + 1e-6);
        EXPECT_LE(box.bottom(), outer.bottom() + 1e-6);
        EXPECT_GE(std::min(t.w, t.h) - 6, 48 - 1e-9) << t.label.toStdString();
        area += t.w * t.h;
    }
    // With nothing laid the area is 0 and the check would fail, so it is skipped. Otherwise equal
    // areas, together with no overlap and no tile outside, mean that the map has no holes.
    if (!layout.laid.isEmpty()) {
        EXPECT_NEAR(area, outer.width() * outer.height(), 1e-6 * outer.width() * outer.height());
    }
    // Starting at i + 1 takes each pair once and never compares a tile with itself.
    for (qsizetype i = 0; i < layout.laid.size(); ++i)
        for (qsizetype j = i + 1; j < layout.laid.size(); ++j) {
            const Tile& a = layout.laid[i];
            const Tile& b = layout.laid[j];
            const QRectF overlap = QRectF(a.x, a.y, a.w, a.h).intersected(QRectF(b.x, b.y, b.w, b.h));
            // Neighbours share an edge and rounding may leave a sliver, so a tiny overlap is
            // allowed.
            EXPECT_LT(overlap.width() * overlap.height(), 1e-6)
                << a.label.toStdString() << " " << b.label.toStdString();
        }
    // Surfaces listed under the map go from largest to smallest, and equal values may stand side
    // by side.
    for (qsizetype i = 1; i < layout.under.size(); ++i)
        EXPECT_GE(layout.under[i - 1].v, layout.under[i].v);
}

} // namespace

TEST(TileLayout, TilesAreReadFromTheReply) {
    const Tile answer = tileOf("answer", 40);
    EXPECT_EQ(answer.label, "Answers");
    EXPECT_EQ(answer.icon, "message-square");
    EXPECT_EQ(answer.v, 40);
    EXPECT_EQ(answer.calls, 80);
    // Keys match by exact case. An unknown one takes the label and icon of "Other" but keeps its
    // own key, so it can still be told apart.
    EXPECT_EQ(tileOf("Answer", 1).label, "Other");
    EXPECT_EQ(tileOf("Answer", 1).icon, "blocks");
    EXPECT_EQ(tileOf("Answer", 1).key, "Answer");
    // An entry that is no object still makes a tile, with an empty key and a value of 0, instead
    // of failing.
    const Tile odd = makeTile(JSON::array({1, 2}), Measure::usd);
    EXPECT_EQ(odd.key, "");
    EXPECT_EQ(odd.label, "Other");
    EXPECT_EQ(odd.v, 0);
    // A table of 14 surfaces, each with its own label.
    QSet<QString> seen;
    for (const char* key : {"answer", "app", "chat", "summary", "index", "recall", "search", "cards",
                            "general", "report", "title", "chat_title", "brief", "level"}) {
        EXPECT_NE(surfaceRow(key).label, "Other") << key;
        seen.insert(surfaceRow(key).label);
    }
    // The set drops repeated labels, so 14 entries prove that no two surfaces share one.
    EXPECT_EQ(seen.size(), 14);
    // The merged tile's key is not a surface of the table, so it gets its label through the same
    // fallback as an unknown key.
    EXPECT_EQ(surfaceRow(mergedKey).label, "Other");

    const QList<Tile> tiles{tileOf("answer", 3), makeTile(JSON(), Measure::tokens), tileOf("chat", 0),
                            tileOf("brief", -2)};
    // Only tiles of exactly zero count as free: the unreadable one and "chat", but not "brief"
    // with -2. The total does take the negative in: 3 + 0 + 0 - 2 = 1.
    EXPECT_EQ(freeLabels(tiles), QStringList({"Other", "Slack"}));
    EXPECT_EQ(tilesTotal(tiles), 1);
}

TEST(TileLayout, WorkedMapMergesTheSmallestTilesAndPlacesTheMergedOneLast) {
    const QList<Tile> tiles{tileOf("answer", 40), tileOf("chat", 30),    tileOf("summary", 20),
                            tileOf("index", 5),   tileOf("recall", 2.5), tileOf("search", 2),
                            tileOf("cards", 1.5), tileOf("brief", 1)};
    // The values add up to 102 over 706 by 286 points. "Answers" takes a full-height column of 706
    // * 40 / 102 = 276.86, and "Slack" one of 207.65. The remaining column holds 20 + 5 + 7 = 32,
    // so "Summaries" gets 286 * 20 / 32 = 178.75 of its height.
    const TileLayout layout = layoutTiles(tiles, 700, 280);
    EXPECT_TRUE(layout.under.isEmpty());
    ASSERT_EQ(labels(layout.laid), QStringList({"Answers", "Slack", "Summaries", "Remembering", "Other"}));
    const Tile& answer = layout.laid[0];
    EXPECT_DOUBLE_EQ(answer.x, -3);
    EXPECT_NEAR(answer.w, 276.86, 0.01);
    EXPECT_NEAR(answer.h, 286, 1e-9);
    EXPECT_NEAR(layout.laid[1].w, 207.65, 0.01);
    EXPECT_NEAR(layout.laid[2].h, 178.75, 0.01);
    // The merged tile holds 2.5 + 2 + 1.5 + 1 = 7 and comes last although "Remembering" has only
    // 5. Its surfaces are named from smallest to largest, the order in which they were merged.
    const Tile& merged = layout.laid[4];
    EXPECT_EQ(merged.key, mergedKey);
    EXPECT_EQ(merged.v, 7);
    EXPECT_EQ(merged.calls, 14);
    EXPECT_EQ(merged.of, QStringList({"Briefs", "Cards", "Search", "Recalling"}));
    // Below "Summaries" 107.25 points of height remain, and 7 / 12 of the column's width is 129.2;
    // less 6 each, these are the drawn sides.
    EXPECT_NEAR(merged.w - 6, 123.2, 0.01);
    EXPECT_NEAR(merged.h - 6, 101.25, 0.01);
    expectInvariants(layout, 700, 280);
}

TEST(TileLayout, ATooSmallMergedTileSendsItsSurfacesUnderTheMap) {
    const QList<Tile> tiles{tileOf("answer", 100), tileOf("chat", 50),  tileOf("summary", 20),
                            tileOf("index", 5),    tileOf("recall", 2), tileOf("search", 1),
                            tileOf("cards", 1)};
    // The four small surfaces hold 9 of 179, and their merged tile would still be too small, so
    // they are listed instead. The invariants then show that the three remaining tiles fill the
    // whole map again.
    const TileLayout layout = layoutTiles(tiles, 600, 280);
    EXPECT_EQ(labels(layout.laid), QStringList({"Answers", "Slack", "Summaries"}));
    EXPECT_EQ(labels(layout.under), QStringList({"Remembering", "Recalling", "Search", "Cards"}));
    expectInvariants(layout, 600, 280);
}

TEST(TileLayout, EdgesOfTheMap) {
    // No width yet: nothing is laid.
    const TileLayout none = layoutTiles({tileOf("answer", 1)}, 0, 280);
    EXPECT_TRUE(none.laid.isEmpty());
    EXPECT_TRUE(none.under.isEmpty());
    // One surface fills the map exactly.
    const TileLayout one = layoutTiles({tileOf("answer", 1), tileOf("chat", 0)}, 300, 320);
    ASSERT_EQ(one.laid.size(), 1);
    // The zero tile takes no room, so the other one gets the full 300 by 320 map plus 3 points on
    // each side.
    EXPECT_EQ(QRectF(one.laid[0].x, one.laid[0].y, one.laid[0].w, one.laid[0].h), QRectF(-3, -3, 306, 326));
    // A map narrower than 48 points lists everything under it, largest first.
    const TileLayout narrow =
        layoutTiles({tileOf("answer", 1), tileOf("chat", 5), tileOf("brief", 3)}, 40, 320);
    EXPECT_TRUE(narrow.laid.isEmpty());
    EXPECT_EQ(labels(narrow.under), QStringList({"Slack", "Briefs", "Answers"}));
    // A drawn side of exactly 48 points stays: a 48-point map of one surface.
    const TileLayout exact = layoutTiles({tileOf("answer", 1)}, 48, 320);
    // The laid tile is 54 wide, which leaves exactly 48 when drawn; a hundredth of a point less
    // and it is no longer laid.
    EXPECT_EQ(exact.laid.size(), 1);
    EXPECT_TRUE(layoutTiles({tileOf("answer", 1)}, 47.99, 320).laid.isEmpty());
    // Negative, zero and unreadable values are neither drawn nor listed; the map still lays the rest out.
    Tile nanTile = tileOf("general", 1);
    // The value is replaced after the tile is built, so layoutTiles itself meets the NaN.
    nanTile.v = std::numeric_limits<double>::quiet_NaN();
    const TileLayout mixed =
        layoutTiles({tileOf("answer", 10), tileOf("brief", -50), tileOf("chat", 0), nanTile}, 700, 280);
    EXPECT_EQ(labels(mixed.laid), QStringList({"Answers"}));
    EXPECT_TRUE(mixed.under.isEmpty());
}

TEST(TileLayout, EqualSmallTilesMoveInReplyOrder) {
    const QList<Tile> tiles{tileOf("answer", 1000), tileOf("cards", 1), tileOf("search", 1),
                            tileOf("chat", 800)};
    // The two small tiles hold 2 of 1802, about 224 square points of the map, far below the 54 by
    // 54 a laid tile needs.
    const TileLayout layout = layoutTiles(tiles, 700, 280);
    const Tile* merged = find(layout.laid, mergedKey);
    // Either outcome is accepted, a merged tile or a list under the map, because the order of
    // equal values must be the same in both.
    ASSERT_TRUE(merged || !layout.under.isEmpty());
    if (merged) {
        EXPECT_EQ(merged->of, QStringList({"Cards", "Search"}));
    } else {
        EXPECT_EQ(labels(layout.under), QStringList({"Cards", "Search"}));
    }
}

TEST(TileLayout, SquarifyRowsAndRatios) {
    // An empty row has ratio 0. A single tile with 100 to fill along a side of 10 is 10 by 10,
    // ratio 1; along a side of 20 it is 20 by 5, ratio 4.
    EXPECT_EQ(worstRatio({}, 10), 0);
    Tile a = tileOf("answer", 1);
    a.a = 100;
    EXPECT_DOUBLE_EQ(worstRatio({a}, 10), 1);
    EXPECT_DOUBLE_EQ(worstRatio({a}, 20), 4);
    // Without a positive value or without width there is nothing to place, and the result is
    // empty.
    EXPECT_TRUE(squarify({tileOf("answer", 0)}, 0, 0, 10, 10).isEmpty());
    EXPECT_TRUE(squarify({tileOf("answer", 1)}, 0, 0, 0, 10).isEmpty());
    QList<Tile> sorted{tileOf("brief", 1), tileOf("answer", 3), tileOf("chat", 3)};
    // The sort is stable: "Answers" and "Slack" both have 3 and keep the order they came in.
    sortTilesByValue(sorted);
    EXPECT_EQ(labels(sorted), QStringList({"Answers", "Slack", "Briefs"}));
}

TEST(TileLayout, InvariantsHoldForManyMaps) {
    // The fixed seed gives the same maps on every run, so a failing round can be repeated.
    QRandomGenerator random(20261214);
    const char* keys[] = {"answer", "app",     "chat",   "summary",    "index", "recall", "search",
                          "cards",  "general", "report", "chat_title", "brief", "level",  "title"};
    for (int round = 0; round < 400; ++round) {
        QList<Tile> tiles;
        // bounded(14) gives 0 to 13, so there are 1 to 14 tiles. That matches the 14 keys: the
        // index below stays in range and no key is used twice in a map.
        const int n = 1 + int(random.bounded(14));
        for (int i = 0; i < n; ++i) {
            // Values over several orders of magnitude, some zero and some negative.
            const double v = random.bounded(10) == 0
                                 ? -random.bounded(100.0)
                                 : std::pow(10.0, random.bounded(6.0)) * random.bounded(1.0);
            tiles.append(tileOf(keys[i], v));
        }
        // Widths start at 20, so some maps are narrower than 48 points and must list everything
        // under them.
        const double w = 20 + random.bounded(1200.0);
        const double h = w < 640 ? 320 : 280;
        const TileLayout layout = layoutTiles(tiles, w, h);
        expectInvariants(layout, w, h);
        // Every positive surface is drawn, merged or listed, once.
        int positive = 0;
        for (const Tile& t : tiles)
            positive += t.v > 0;
        int accounted = int(layout.under.size());
        // A merged tile stands for all the surfaces it names, any other tile for one. A surface
        // lost or counted twice would make the sum differ from the number of positive values.
        for (const Tile& t : layout.laid)
            accounted += t.of ? int(t.of->size()) : 1;
        EXPECT_EQ(accounted, positive) << "round " << round;
        // HasFailure also sees the checks made inside expectInvariants, so the loop ends with the
        // first map that breaks any rule.
        if (HasFailure())
            break;
    }
}
