/*
 * Turns the reply's surfaces into tiles and places them on a map so that each tile's area is
 * proportional to its value. makeTiles reads the tiles, and layoutTiles filters and sorts them,
 * has squarify place them, and repeats with fewer tiles until the placed ones are large enough to
 * draw. Small tiles are first gathered into one merged tile; if that is too small as well, they
 * are listed under the map instead. The functions share no state beyond the constant surface
 * table.
 */
#include "usage/model/TileLayout.h"

#include "client/Reading.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace nolvar::usage {

namespace {

const QHash<QString, SurfaceRow>& surfaceTable() {
    static const QHash<QString, SurfaceRow> table = {
        {QStringLiteral("answer"), {QStringLiteral("Answers"), QStringLiteral("message-square")}},
        {QStringLiteral("app"), {QStringLiteral("The apps"), QStringLiteral("smartphone")}},
        {QStringLiteral("chat"), {QStringLiteral("Slack"), QStringLiteral("hash")}},
        {QStringLiteral("summary"), {QStringLiteral("Summaries"), QStringLiteral("file-text")}},
        {QStringLiteral("index"), {QStringLiteral("Remembering"), QStringLiteral("brain")}},
        {QStringLiteral("recall"), {QStringLiteral("Recalling"), QStringLiteral("history")}},
        {QStringLiteral("search"), {QStringLiteral("Search"), QStringLiteral("search")}},
        {QStringLiteral("cards"), {QStringLiteral("Cards"), QStringLiteral("layers")}},
        {QStringLiteral("general"), {QStringLiteral("General knowledge"), QStringLiteral("globe")}},
        {QStringLiteral("report"), {QStringLiteral("Report"), QStringLiteral("moon")}},
        {QStringLiteral("title"), {QStringLiteral("Entry titles"), QStringLiteral("heading")}},
        {QStringLiteral("chat_title"), {QStringLiteral("Chat titles"), QStringLiteral("messages-square")}},
        {QStringLiteral("brief"), {QStringLiteral("Briefs"), QStringLiteral("compass")}},
        {QStringLiteral("level"), {QStringLiteral("Picking a level"), QStringLiteral("chevrons-up")}},
    };
    return table;
}

double areaSum(const QList<Tile>& row) {
    double s = 0;
    for (const Tile& t : row)
        s += t.a;
    return s;
}

} // namespace

SurfaceRow surfaceRow(const QString& key) {
    const auto found = surfaceTable().constFind(key);
    return found != surfaceTable().constEnd() ? *found
                                              : SurfaceRow{QStringLiteral("Other"), QStringLiteral("blocks")};
}

Tile makeTile(const JSON& element, Measure measure) {
    Tile tile;
    tile.key = element.isObject() ? readText(element.member(QStringLiteral("surface"))) : QString();
    const SurfaceRow row = surfaceRow(tile.key);
    tile.label = row.label;
    tile.icon = row.icon;
    tile.v = measureValue(measure, element);
    tile.calls = figure(element, QStringLiteral("calls"));
    return tile;
}

QList<Tile> makeTiles(const JSONArray& surfaces, Measure measure) {
    QList<Tile> tiles;
    tiles.reserve(qsizetype(surfaces.size()));
    for (const JSON& element : surfaces)
        tiles.append(makeTile(element, measure));
    return tiles;
}

double tilesTotal(const QList<Tile>& tiles) {
    double total = 0;
    for (const Tile& t : tiles)
        total += t.v;
    return total;
}

QStringList freeLabels(const QList<Tile>& tiles) {
    QStringList labels;
    for (const Tile& t : tiles)
        if (t.v == 0)
            labels.append(t.label);
    return labels;
}

// Stability keeps tiles of equal value in the order they came, so the map does not shuffle between
// draws.
void sortTilesByValue(QList<Tile>& tiles) {
    std::stable_sort(tiles.begin(), tiles.end(), [](const Tile& a, const Tile& b) { return a.v > b.v; });
}

// Sums values and calls, so the merged tile takes the area its members would have had together.
Tile otherTile(const QList<Tile>& tiles) {
    Tile merged;
    merged.key = mergedKey;
    merged.label = QStringLiteral("Other");
    merged.icon = QStringLiteral("blocks");
    QStringList labels;
    for (const Tile& t : tiles) {
        merged.v += t.v;
        merged.calls += t.calls;
        labels.append(t.label);
    }
    merged.of = labels;
    return merged;
}

// The row fills a strip along `side`, s / side thick, and each tile's ratio is taken both ways so
// the result is at least 1. For areas 6 and 2 on a side of 4, the strip is 2 thick and the tiles
// are 3 and 1 long: ratios 1.5 and 2, so the worst is 2. Areas must be above 0, since the formula
// divides by them.
double worstRatio(const QList<Tile>& row, double side) {
    if (row.isEmpty())
        return 0;
    const double s = areaSum(row);
    double worst = 0;
    for (const Tile& t : row)
        worst = std::max(worst, std::max(side * side * t.a / (s * s), (s * s) / (side * side * t.a)));
    return worst;
}

// Places tiles in the order given, so callers sort them largest first. For values 3 and 1 on 100 ×
// 40, the areas are 3000 and 1000; the first tile becomes a column 75 wide and 40 high, and the
// second fills the remaining 25 × 40.
QList<Tile> squarify(QList<Tile> tiles, double x, double y, double width, double height) {
    double sum = 0;
    for (const Tile& t : tiles)
        sum += t.v;
    // Written as negations so that NaN is turned away too.
    if (!(sum > 0) || !(width > 0) || !(height > 0) || !std::isfinite(sum))
        return {};
    for (Tile& t : tiles)
        t.a = t.v * width * height / sum;
    qsizetype next = 0;
    while (next < tiles.size()) {
        const double side = std::min(width, height);
        QList<Tile> row{tiles[next]};
        qsizetype end = next + 1;
        // Grows the row while the worst ratio does not get worse; a tie still takes the tile in.
        // In the example, adding the second tile would raise the worst ratio from 1.875 to 10, so
        // the row closes with one.
        while (end < tiles.size()) {
            QList<Tile> grown = row;
            grown.append(tiles[end]);
            if (worstRatio(grown, side) > worstRatio(row, side))
                break;
            row = std::move(grown);
            ++end;
        }
        const double rowArea = areaSum(row);
        // The row goes along the shorter side of the free space: a column at the left when it is
        // wide or square, else a band at the top. The free space then shrinks by the row's
        // thickness.
        if (width >= height) {
            const double t = rowArea / height;
            double at = y;
            for (qsizetype i = next; i < end; ++i) {
                Tile& tile = tiles[i];
                tile.x = x;
                tile.y = at;
                tile.w = t;
                // Rounding can leave the free space with no thickness to divide by.
                tile.h = t > 0 ? tile.a / t : 0;
                at += tile.h;
            }
            x += t;
            width -= t;
        } else {
            const double t = rowArea / width;
            double at = x;
            for (qsizetype i = next; i < end; ++i) {
                Tile& tile = tiles[i];
                tile.y = y;
                tile.x = at;
                tile.h = t;
                tile.w = t > 0 ? tile.a / t : 0;
                at += tile.w;
            }
            y += t;
            height -= t;
        }
        next = end;
    }
    return tiles;
}

// Boxes are 6 points larger than what is drawn, so a box side of 54 is the smallest that passes.
bool tooSmall(const Tile& tile) {
    return std::min(tile.w, tile.h) - 6 < 48;
}

TileLayout layoutTiles(const QList<Tile>& tiles, double width, double height) {
    TileLayout result;
    if (!(width > 0))
        return result;
    // A tile worth 0 or less has no area for worstRatio to divide by, and an infinite one would
    // make squarify return nothing.
    QList<Tile> kept;
    for (const Tile& t : tiles)
        if (t.v > 0 && std::isfinite(t.v))
            kept.append(t);
    sortTilesByValue(kept);
    bool merging = true;
    for (;;) {
        QList<Tile> merged;
        // Drops one tile per pass and lays out again, because each removal changes the boxes of
        // the rest and may make the next smallest large enough.
        for (;;) {
            QList<Tile> items = kept;
            // The merged tile goes last whatever its value, since squarify keeps the order it is
            // given.
            if (merging && !merged.isEmpty())
                items.append(otherTile(merged));
            // The map is widened by 3 points on each edge to make up for the larger boxes: a width
            // of 100 is laid out from -3 to 103.
            result.laid = squarify(items, -3, -3, width + 6, height + 6);
            const Tile* smallest = nullptr;
            // The merged tile is passed over because it is not in `kept`, so choosing it would
            // remove nothing there. It is judged after this loop.
            for (const Tile& t : result.laid)
                if (t.key != mergedKey && tooSmall(t) && (!smallest || t.v < smallest->v))
                    smallest = &t;
            if (!smallest)
                break;
            const Tile s = *smallest;
            kept.removeIf([&](const Tile& t) { return t.key == s.key; });
            (merging ? merged : result.under).append(s);
        }
        const bool mergedTooSmall =
            merging && std::any_of(result.laid.begin(), result.laid.end(),
                                   [](const Tile& t) { return t.key == mergedKey && tooSmall(t); });
        if (!mergedTooSmall)
            break;
        // Gives up on merging: its members go under the map, and the next round lays out `kept`
        // without them, sending further small tiles straight there. As merging is now off, this
        // happens at most once. On a map 40 high every box is too low, so all tiles end up here
        // and `laid` is empty.
        result.under.append(merged);
        merging = false;
    }
    // These tiles still carry the boxes of the pass that dropped them, which mean nothing in the
    // final layout.
    sortTilesByValue(result.under);
    return result;
}

} // namespace nolvar::usage
