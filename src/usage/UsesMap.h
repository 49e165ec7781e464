#pragma once

#include "client/JSON.h"
#include "usage/FloatingCard.h"
#include "usage/model/Measure.h"
#include "usage/model/TileLayout.h"

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace nolvar {
class BrandLabel;
}

namespace nolvar::usage {

class UsesTile;

// The map of uses: one shaded tile per surface in a squarified treemap, too-small surfaces merged into one
// "Other" tile or listed under the map, free surfaces named in a line of their own. Hovering, clicking or
// focusing a tile picks it out and opens its card. Tiles ease to their new boxes when the measure changes.
class UsesMap : public QWidget {
    Q_OBJECT
public:
    explicit UsesMap(QWidget* parent = nullptr);
    ~UsesMap() override;

    void setData(JSONArray uses, Measure measure);
    std::optional<QString> hot() const { return m_hot; }
    // The map's height for a width: 320 under 640 points, else 280; 0 when nothing is used.
    static double mapHeight(double width, double total);

    const TileLayout& placed() const { return m_layout; }
    QList<UsesTile*> tiles() const;
    UsesTile* tile(const QString& key) const;
    // The lines under the map as shown; empty when hidden.
    QString smallLine() const;
    QString freeLine() const;
    QWidget* area() const { return m_area; }
    FloatingCard* floatingCard() const { return m_card; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void relayout(bool animate);
    void placeTiles();
    void setHot(std::optional<QString> hot);
    void applyHot(bool animate);
    void placeCard();

    JSONArray m_uses;
    Measure m_measure = Measure::tokens;
    QList<Tile> m_tiles;
    double m_total = 0;
    TileLayout m_layout;
    std::optional<QString> m_hot;
    QWidget* m_area;
    BrandLabel* m_small;
    BrandLabel* m_free;
    QHash<QString, UsesTile*> m_views;
    QHash<QString, QRectF> m_fromBoxes;
    QHash<QString, double> m_fromDim;
    QVariantAnimation m_move;
    QVariantAnimation m_fade;
    QPointer<FloatingCard> m_card;
};

} // namespace nolvar::usage
