/*
 * Holds the picker's geometry and choices as pure functions of their arguments, so the shades can
 * share them without keeping state here.
 */
#include "keep/SelectionRules.h"

#include <cmath>

namespace nolvar {

// Dragging from (300, 200) to (100, 250) gives a rectangle at (100, 200), 200 wide and 50 high.
QRectF SelectionRules::dragged(QPointF start, QPointF now) {
    return QRectF(QPointF(std::min(start.x(), now.x()), std::min(start.y(), now.y())),
                  QSizeF(std::abs(now.x() - start.x()), std::abs(now.y() - start.y())));
}

std::optional<PickableWindow> SelectionRules::windowAt(QPointF point, const QList<PickableWindow>& windows) {
    // The first match wins, so the list must be ordered front to back.
    for (const PickableWindow& w : windows)
        if (w.frame.contains(point))
            return w;
    return std::nullopt;
}

std::optional<Picked> SelectionRules::release(const std::optional<QRectF>& region, QPointF point,
                                              const QList<PickableWindow>& windows, const QString& frontApp) {
    // Both sides must reach the minimum: a 200 by 5 drag counts as a click.
    if (region && region->width() >= minSide && region->height() >= minSide) {
        if (const auto owner = windowAt(region->center(), windows))
            return Picked{*region, owner->app, owner->pid, owner->window};
        return Picked{*region, frontApp, 0};
    }
    if (const auto window = windowAt(point, windows))
        return Picked{window->frame, window->app, window->pid, window->window};
    return std::nullopt;
}

QString SelectionRules::sizeLabel(const QRectF& region) {
    return QStringLiteral("%1 \u00D7 %2")
        .arg(qint64(std::trunc(region.width())))
        .arg(qint64(std::trunc(region.height())));
}

QRectF SelectionRules::sizePill(const QRectF& region, const QSizeF& text) {
    // For a region ending at (500, 300) and a 60 by 14 label, the pill starts at (428, 304) and
    // measures 72 by 20.
    return {region.right() - text.width() - 12, region.bottom() + 4, text.width() + 12, text.height() + 6};
}

} // namespace nolvar
