#pragma once

#include <QColor>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace nolvar {

// Arithmetic shared by the waiting animations.
namespace waiting {

// The ease-in-out cubic of x clamped to [0, 1].
inline double easeInOut(double x) {
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    return x < 0.5 ? 4 * x * x * x : 1 - std::pow(2 - 2 * x, 3) / 2;
}

// A colour channel in 0…255 taken to the nearest whole number, halves away from zero.
inline int channel(double value) {
    return int(std::round(value));
}

inline QColor rgb(double r, double g, double b, double alpha = 1) {
    QColor c(std::clamp(channel(r), 0, 255), std::clamp(channel(g), 0, 255), std::clamp(channel(b), 0, 255));
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

inline constexpr double cosTilt = 0.9286646355765102; // cos 0.38
inline constexpr double sinTilt = 0.3709204694129827; // sin 0.38
inline constexpr double goldenAngle = 2.399963229728653;

} // namespace waiting

} // namespace nolvar
