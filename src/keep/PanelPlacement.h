#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace nolvar {

// Where the quick-ask panel goes, in Qt's global logical coordinates (y down). The panel is anchored by
// its bottom-left corner so that a growing answer makes it taller upwards.
struct PanelPlacement {
    static constexpr double width = 664;
    static constexpr double initialHeight = 160;
    // The transparent margin around the card: the panel may hang this far below the visible area.
    static constexpr double overhang = 32;
    // A saved corner this close to a screen still counts as on it.
    static constexpr double slack = 40;

    // The top-left corner for a panel of `size` anchored at `anchor` (left, bottom) inside `visible`: never
    // past the left, right or top edge (right and top win when the panel does not fit), and at most
    // `overhang` below the bottom edge. With no screen, the anchor as it is.
    static QPointF topLeft(QPointF anchor, QSizeF size, const std::optional<QRectF>& visible);
    // Centred, with its bottom 9 % of the height above the visible area's bottom.
    static QPointF defaultAnchor(const std::optional<QRectF>& visible);
    // The saved corner when some visible area, grown by `slack`, holds it.
    static std::optional<QPointF> validAnchor(const QString& saved, const QList<QRectF>& visibles);
    // The stored form "{x, y}".
    static QString text(QPointF anchor);
    static std::optional<QPointF> parse(const QString& text);
};

} // namespace nolvar
