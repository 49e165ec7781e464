#pragma once

#include <QEasingCurve>
#include <QPointF>

namespace nolvar {

// Press and hover feedback of the controls eases out over this time.
inline constexpr int quickMs = 150;

// Ease-out: the cubic Bézier (0, 0) (0.58, 1).
inline QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// The shared motion curve: starts slowly and ends at full speed, Bézier (0.4, 0) (1, 1).
inline const QEasingCurve& accelerateCurve() {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve;
}

} // namespace nolvar
