/*
 * Does the arithmetic for the panel's corner: a saved text is parsed and checked against the
 * screens, or a default computed, and topLeft() then fits the corner to the panel's size and
 * screen.
 */
#include "keep/PanelPlacement.h"

#include <QRegularExpression>

#include <algorithm>

namespace nolvar {

QPointF PanelPlacement::topLeft(QPointF anchor, QSizeF size, const std::optional<QRectF>& visible) {
    if (!visible)
        return {anchor.x(), anchor.y() - size.height()};
    const QRectF& v = *visible;
    // With a visible area of 1920 by 1040 from (0, 0), a 664 by 160 panel anchored at (1500, 1100)
    // gets x 1256 and bottom 1072, so its top-left is (1256, 912).
    double x = std::max(anchor.x(), v.left());
    x = std::min(x, v.right() - size.width());
    double bottom = std::min(anchor.y(), v.bottom() + overhang);
    bottom = std::max(bottom, v.top() + size.height());
    return {x, bottom - size.height()};
}

QPointF PanelPlacement::defaultAnchor(const std::optional<QRectF>& visible) {
    if (!visible)
        return {0, 0};
    return {visible->center().x() - width / 2, visible->bottom() - 0.09 * visible->height()};
}

std::optional<QPointF> PanelPlacement::validAnchor(const QString& saved, const QList<QRectF>& visibles) {
    const std::optional<QPointF> point = parse(saved);
    if (!point)
        return std::nullopt;
    // A corner hanging the full overhang of 32 below the area still passes, as slack is 40.
    for (const QRectF& v : visibles)
        if (v.adjusted(-slack, -slack, slack, slack).contains(*point))
            return point;
    return std::nullopt;
}

QString PanelPlacement::text(QPointF anchor) {
    return QStringLiteral("{%1, %2}").arg(anchor.x()).arg(anchor.y());
}

std::optional<QPointF> PanelPlacement::parse(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*\{\s*(-?[0-9]+(?:\.[0-9]+)?)\s*,\s*(-?[0-9]+(?:\.[0-9]+)?)\s*\}\s*$)"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QPointF(match.captured(1).toDouble(), match.captured(2).toDouble());
}

} // namespace nolvar
