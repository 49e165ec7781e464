/*
 * Turns three radii into the pill's painter path: one set for each mix of notch and openness,
 * blended while the pill moves.
 */
#include "seance/screens/NotchShape.h"

#include <algorithm>

namespace nolvar {

NotchShape NotchShape::outline(bool hasNotch, bool open) {
    if (hasNotch)
        return {6, open ? 20.0 : 10.0, 0};
    return open ? NotchShape{0, 18, 18} : NotchShape{0, 15, 15};
}

NotchShape NotchShape::between(const NotchShape& from, const NotchShape& to, double progress) {
    auto mix = [progress](double a, double b) { return a + (b - a) * progress; };
    // Blending closed and open with a notch at 0.25 gives a bottom radius of 10 + (20 - 10) * 0.25
    // = 12.5.
    return {to.flare, mix(from.bottom, to.bottom), mix(from.top, to.top)};
}

QPainterPath NotchShape::path(const QRectF& rect) const {
    QPainterPath path;
    const double w = rect.width();
    const double h = rect.height();
    if (top > 0) {
        const double r = std::min(h / 2, top);
        path.addRoundedRect(rect, r, r);
        return path;
    }
    const double f = flare;
    // Capped so that the two curves of a low pill do not overlap.
    const double r = std::min(h / 2, bottom);
    const QPointF o = rect.topLeft();
    path.moveTo(o);
    path.quadTo(o + QPointF(f, 0), o + QPointF(f, f));
    path.lineTo(o + QPointF(f, h - r));
    path.quadTo(o + QPointF(f, h), o + QPointF(f + r, h));
    // The body is inset by the flare: at width 200, flare 6 and radius 10, this edge runs from 16
    // to 184.
    path.lineTo(o + QPointF(w - f - r, h));
    path.quadTo(o + QPointF(w - f, h), o + QPointF(w - f, h - r));
    path.lineTo(o + QPointF(w - f, f));
    path.quadTo(o + QPointF(w - f, 0), o + QPointF(w, 0));
    path.closeSubpath();
    return path;
}

} // namespace nolvar
