#include "design/RingArc.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace nolvar {

void RingArc::paint(QPainter& painter) const {
    const double span = to - from;
    if (!(span > 0) || !(radius > 0))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, lineWidth);
    pen.setCapStyle(cap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    if (span >= 1) {
        painter.drawEllipse(box);
    } else {
        // Qt counts degrees anticlockwise from 3 o'clock.
        QPainterPath path;
        const double start = 90 - from * 360;
        path.arcMoveTo(box, start);
        path.arcTo(box, start, -span * 360);
        painter.drawPath(path);
    }
    painter.restore();
}

namespace {

double toLinear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double toGamma(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

std::array<double, 3> oklab(const QColor& color) {
    const double r = toLinear(color.redF()), g = toLinear(color.greenF()), b = toLinear(color.blueF());
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

QColor fromOklab(const std::array<double, 3>& lab, double alpha) {
    const double l = lab[0] + 0.3963377774 * lab[1] + 0.2158037573 * lab[2];
    const double m = lab[0] - 0.1055613458 * lab[1] - 0.0638541728 * lab[2];
    const double s = lab[0] - 0.0894841775 * lab[1] - 1.2914855480 * lab[2];
    const double l3 = l * l * l, m3 = m * m * m, s3 = s * s * s;
    return QColor::fromRgbF(float(toGamma(4.0767416621 * l3 - 3.3077115913 * m3 + 0.2309699292 * s3)),
                            float(toGamma(-1.2684380046 * l3 + 2.6097574011 * m3 - 0.3413193965 * s3)),
                            float(toGamma(-0.0041960863 * l3 - 0.7034186147 * m3 + 1.7076147010 * s3)),
                            float(std::clamp(alpha, 0.0, 1.0)));
}

} // namespace

QColor mixPerceptual(const QColor& a, const QColor& b, double t) {
    t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0);
    const auto la = oklab(a), lb = oklab(b);
    return fromOklab({la[0] + (lb[0] - la[0]) * t, la[1] + (lb[1] - la[1]) * t, la[2] + (lb[2] - la[2]) * t},
                     a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

} // namespace nolvar
