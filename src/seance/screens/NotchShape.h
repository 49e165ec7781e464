#pragma once

#include <QPainterPath>
#include <QRectF>

namespace nolvar {

// The outline of the pill: with `top` above 0 a rounded rectangle of that corner radius; otherwise a shape
// that meets the top edge with corners flaring outwards by `flare` and ends in two bottom corners of
// radius `bottom`, like a camera housing.
struct NotchShape {
    double flare = 0;
    double bottom = 0;
    double top = 0;

    // The outline for a screen with or without a notch, open or closed.
    static NotchShape outline(bool hasNotch, bool open);
    // Part of the way from `from` to `to`: the radii move, the flare takes `to`'s at once.
    static NotchShape between(const NotchShape& from, const NotchShape& to, double progress);

    QPainterPath path(const QRectF& rect) const;

    friend bool operator==(const NotchShape&, const NotchShape&) = default;
};

} // namespace nolvar
