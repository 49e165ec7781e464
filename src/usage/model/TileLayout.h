#pragma once

#include "client/JSON.h"
#include "usage/model/Measure.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace nolvar::usage {

// One surface of the map of uses; boxes are in the map's coordinates, 6 points larger than the drawn tile.
struct Tile {
    QString key;
    QString label;
    QString icon; // a Lucide name
    double v = 0;
    double calls = 0;
    std::optional<QStringList> of; // the merged tile's surfaces
    double a = 0;
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    friend bool operator==(const Tile&, const Tile&) = default;
};

struct SurfaceRow {
    QString label;
    QString icon;
};
// The label and icon of a surface key (compared exactly); "Other" and "blocks" for any other key.
SurfaceRow surfaceRow(const QString& key);
// The key of the tile that stands for merged surfaces; no surface uses it.
inline const QString mergedKey = QStringLiteral("~other");

// A tile read from one element of the reply's "surfaces".
Tile makeTile(const JSON& element, Measure measure);
QList<Tile> makeTiles(const JSONArray& surfaces, Measure measure);
// The sum of the tiles' values (negative ones included).
double tilesTotal(const QList<Tile>& tiles);
// The labels of the tiles worth exactly 0, in order.
QStringList freeLabels(const QList<Tile>& tiles);

// Stable, larger value first.
void sortTilesByValue(QList<Tile>& tiles);
Tile otherTile(const QList<Tile>& tiles);
double worstRatio(const QList<Tile>& row, double side);
// Squarified placement in (x, y, width, height); empty when the values' sum or either side is not positive.
QList<Tile> squarify(QList<Tile> tiles, double x, double y, double width, double height);
// Whether a placed tile's drawn shorter side is under 48 points.
bool tooSmall(const Tile& tile);

struct TileLayout {
    QList<Tile> laid;
    QList<Tile> under;
};
// Places the positive tiles on a width × height map, merging too-small ones into one tile, and lists under
// the map those that even merged are too small.
TileLayout layoutTiles(const QList<Tile>& tiles, double width, double height);

} // namespace nolvar::usage
