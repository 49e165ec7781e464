#pragma once

#include "design/Motion.h"

#include <QEasingCurve>
#include <QVariantAnimation>

namespace nolvar {

// One of the app's two shared animations: a duration and a curve.
struct Ease {
    int durationMs;
    QEasingCurve curve;
};

// Gives the animation the ease's duration and curve.
inline void setEase(QVariantAnimation& animation, const Ease& ease) {
    animation.setDuration(ease.durationMs);
    animation.setEasingCurve(ease.curve);
}

// The same, running from 0 to 1: the progress that fades and cross-fades mix by.
inline void setUnitEase(QVariantAnimation& animation, const Ease& ease) {
    setEase(animation, ease);
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
}

// Ease-in: the cubic Bézier (0.42, 0) (1, 1).
inline QEasingCurve easeIn() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// Ease-out over 0.15 s: press feedback, fields, small transitions.
inline const Ease& quickEase() {
    static const Ease ease{quickMs, easeOut()};
    return ease;
}

// Ease-out over 0.3 s: toasts appearing, dialogs, the rise of sections, list and card changes.
inline const Ease& standardEase() {
    static const Ease ease{300, easeOut()};
    return ease;
}

} // namespace nolvar
