#pragma once

#include "design/Appearance.h"
#include "design/Ease.h"

#include <QVariantAnimation>

namespace nolvar::usage {

// The dashboard's timings: things appear over half a second, hover and measure changes over 0.15 s.
inline constexpr int appearMs = 500;
inline constexpr int changeMs = quickMs;

inline bool motionReduced() {
    return Appearance::shared().reducedMotion();
}

// Runs `animation` from 0 to 1 over `ms` with an ease-out; lands at once (value 1) when `animate` is false.
inline void runEased(QVariantAnimation& animation, int ms, bool animate) {
    animation.stop();
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(ms);
    animation.setEasingCurve(easeOut());
    if (!animate) {
        animation.setCurrentTime(ms);
        return;
    }
    animation.start();
}

// The same for things that move: they land at once under reduced motion too.
inline void runProgress(QVariantAnimation& animation, int ms, bool animate = true) {
    runEased(animation, ms, animate && !motionReduced());
}

// A hover fade of 0.15 s: it moves nothing, so reduced motion keeps it.
inline void runFade(QVariantAnimation& animation, bool animate = true) {
    runEased(animation, changeMs, animate);
}

inline double progressOf(const QVariantAnimation& animation) {
    return animation.state() == QAbstractAnimation::Running ? animation.currentValue().toDouble() : 1.0;
}

} // namespace nolvar::usage
