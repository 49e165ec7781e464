#pragma once

#include "design/Metrics.h"

#include <QPainterPath>
#include <QRectF>

namespace nolvar {

// The rounded rectangle every control draws; ordinary circular corners stand in for continuous ones.
inline QPainterPath roundedPath(const QRectF& rect, double radius = Radius::control) {
    QPainterPath path;
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    return path;
}

// A 1-point border drawn inside `rect`: the rounded rectangle inset by half the line.
inline QPainterPath innerBorderPath(const QRectF& rect, double radius = Radius::control, double width = 1) {
    const double half = width / 2;
    return roundedPath(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half));
}

} // namespace nolvar
