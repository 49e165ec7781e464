/*
 * Animates a cloud of dots that gathers into a sphere and, after land(), glows and fades. The
 * constructor gives each dot a place on the sphere and one in the loose cloud; draw() blends
 * between the two, turns, tilts and projects the result and paints it. The spin is carried from
 * frame to frame in m_last, m_spin and m_angle, so draw() belongs once in a frame, with a rising
 * time on the same clock as land().
 */
#include "design/ConstellationModel.h"

#include "design/Waiting.h"

#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>

namespace nolvar {

using namespace waiting;

const QList<ConstellationModel::RGB>& ConstellationModel::defaultPalette() {
    static const QList<RGB> palette = {RGB{124, 92, 255}, RGB{214, 60, 240}, RGB{255, 84, 104}};
    return palette;
}

ConstellationModel::ConstellationModel(int count, std::optional<RGB> color, Random random) {
    if (!random)
        random = [] { return QRandomGenerator::global()->generateDouble(); };
    if (color) {
        m_palette = {*color};
    } else {
        const auto& p = defaultPalette();
        // The middle colour comes again at the end, so the cycle returns to the first colour
        // through it instead of straight from the third.
        m_palette = {p[0], p[1], p[2], p[1]};
    }
    const int n = std::max(0, count);
    // One dot would divide by zero; it sits at the top.
    const double d = n <= 1 ? 1.0 : double(n - 1);
    m_dots.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Each dot takes six numbers in this order, so a source that repeats its sequence gives
        // the same cloud again.
        const double r1 = random(), r2 = random(), r3 = random(), r4 = random(), r5 = random(), r6 = random();
        // The heights are evenly spaced, for five dots 1, 0.5, 0, -0.5 and -1, and each dot is
        // turned by the golden angle from the one before, which spreads them over the sphere
        // without visible columns.
        const double y = 1 - 2 * double(i) / d;
        const double r = std::sqrt(std::max(0.0, 1 - y * y));
        const double phi = double(i) * goldenAngle;
        const double cosTheta = 2 * r1 - 1;
        const double sinTheta = std::sqrt(std::max(0.0, 1 - cosTheta * cosTheta));
        const double alpha = 2 * M_PI * r2;
        // The distance lies between 1.3 and 2.5 sphere radii, so the loose cloud surrounds the
        // sphere; r3 = 0.125 gives 1.3 + 1.2 × 0.5 = 1.9.
        const double rho = 1.3 + 1.2 * std::cbrt(r3);
        m_dots.append(
            Dot{{r * std::cos(phi), y, r * std::sin(phi)},
                {rho * sinTheta * std::cos(alpha), 0.92 * rho * cosTheta, rho * sinTheta * std::sin(alpha)},
                r4,
                1 + 0.05 * (r5 - 0.5),
                2 * M_PI * r6});
    }
}

ConstellationModel::RGB ConstellationModel::colorAt(double x) const {
    const double m = double(m_palette.size());
    // The second fmod brings a negative x into range: -0.25 becomes 0.75. With four colours x =
    // 0.3 gives p = 1.2, a fifth of the way from the second colour to the third.
    const double u = std::fmod(std::fmod(x, 1.0) + 1, 1.0);
    const double p = u * m;
    const double k = std::floor(p);
    const qsizetype a = qsizetype(k) % m_palette.size();
    const qsizetype b = (a + 1) % m_palette.size();
    const double f = p - k;
    const RGB& from = m_palette[a];
    const RGB& to = m_palette[b];
    return {from[0] + (to[0] - from[0]) * f, from[1] + (to[1] - from[1]) * f,
            from[2] + (to[2] - from[2]) * f};
}

QList<QColor> ConstellationModel::textGradient(bool reduced, double t) const {
    const double x = reduced ? 0 : t / 6;
    QList<QColor> colors;
    for (double step : {0.0, 0.15, 0.3}) {
        const RGB c = colorAt(x + step);
        colors.append(rgb(c[0], c[1], c[2]));
    }
    return colors;
}

double ConstellationModel::gatherLevel(double x) {
    // At x = 8.95, j is 1.35 and the level (1.35 - 0.5) / 1.7 = 0.5.
    const double j = std::fmod(x, 7.6);
    if (j < 0.5)
        return 0;
    if (j < 2.2)
        return (j - 0.5) / 1.7;
    if (j < 5.6)
        return 1;
    if (j < 7.3)
        return 1 - (j - 5.6) / 1.7;
    return 0;
}

void ConstellationModel::land(double x) {
    if (m_landAt)
        return;
    // The level of this moment is kept, so the landing goes on from how far the dots have
    // gathered.
    m_gFrom = gatherLevel(x);
    m_landAt = x;
}

ConstellationModel::Geometry ConstellationModel::geometry(double width, double height, double top) {
    const double avail = height - top;
    // A 300 × 200 box with 40 kept clear has 160 of height left: half is 80, the radius 26.4 and
    // the centre (150, 120).
    const double half = std::min(width, avail) / 2;
    return {QPointF(width / 2, top + avail / 2), half, 0.33 * half};
}

ConstellationModel::Flags ConstellationModel::draw(QPainter& painter, bool reduced, double width,
                                                   double height, double t, double top) {
    const Geometry g = geometry(width, height, top);
    const double cx = g.centre.x(), cy = g.centre.y(), R = g.radius;
    // After a pause in drawing the spin moves on by 0.05 s at most, and a time that runs backwards
    // does not turn it back.
    const double dt = std::clamp(t - m_last, 0.0, 0.05);
    m_last = t;

    double o = 0, u = 0, f2 = 0, f3 = 0;
    Flags flags;
    if (m_landAt) {
        const double L = t - *m_landAt;
        o = m_gFrom + (1 - m_gFrom) * easeInOut(L / 0.8);
        f2 = easeInOut((L - 0.5) / 0.6);
        f3 = easeInOut((L - 1.1) / 2.6);
        u = reduced ? 0 : 0.25 + 0.75 * easeInOut(o);
        flags = {L > 1.0, L > 3.8};
    } else if (reduced) {
        o = 1;
    } else {
        o = gatherLevel(t);
        u = 0.25 + 0.75 * easeInOut(o);
    }
    // The speed closes part of its gap to u in each frame, at most 15 %, and the angle adds up
    // from it, so a change of speed never makes the sphere jump.
    m_spin += (u - m_spin) * std::min(3 * dt, 1.0);
    m_angle += m_spin * dt * 1.25;
    const double breathing = (1 + 0.025 * std::sin(2.1 * t)) * (1 + 0.5 * f3);
    const double phase = reduced ? 0 : t / 6;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Multiplied into the caller's opacity, so a view that is itself fading stays faded.
    painter.setOpacity(painter.opacity() * (1 - f3));
    if (f2 > 0) {
        const RGB c = colorAt(phase + 0.15);
        QRadialGradient glow(QPointF(cx, cy), 2.6 * R * breathing);
        glow.setColorAt(0, rgb(c[0], c[1], c[2], 0.28 * f2));
        glow.setColorAt(0.45, rgb(c[0], c[1], c[2], 0.1 * f2));
        glow.setColorAt(1, rgb(c[0], c[1], c[2], 0));
        painter.fillRect(QRectF(0, 0, width, height), glow);
    }
    struct Entry {
        QPointF at;
        double depth;
    };
    QList<Entry> entries;
    entries.reserve(m_dots.size());
    const double ca = std::cos(m_angle), sa = std::sin(m_angle);
    for (const Dot& dot : m_dots) {
        // Stretches one level over all the dots: the argument reaches 1 at o = 0.74 for a lag of
        // 0, but only at o = 1 for a lag of 1.
        const double eq = easeInOut(1.35 * o - 0.35 * dot.lag);
        const double w = (1 - eq) * R * 0.05;
        const double qx = R * dot.c[0] + w * std::sin(0.6 * t + dot.ph);
        const double qy = R * dot.c[1] + w * std::cos(0.5 * t + dot.ph);
        const double qz = R * dot.c[2];
        const double k = dot.jit * R * breathing;
        const double x = qx + eq * (k * dot.s[0] - qx);
        const double y = qy + eq * (k * dot.s[1] - qy);
        const double z = qz + eq * (k * dot.s[2] - qz);
        const double x1 = x * ca + z * sa;
        const double z1 = z * ca - x * sa;
        const double y1 = y * cosTilt - z1 * sinTilt;
        const double z2 = y * sinTilt + z1 * cosTilt;
        const double depth = std::clamp((z2 / (3 * R) + 1) * 0.5, 0.0, 1.0);
        const double perspective = 450 / (450 - z2);
        entries.append({QPointF(cx + perspective * x1, cy + perspective * y1), depth});
    }
    // Far dots are painted first so that near ones cover them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.depth < b.depth; });
    for (const Entry& e : entries) {
        const double dist = std::hypot(e.at.x() - cx, e.at.y() - cy);
        // Dots fade over the outer 24 % of the square's half side: at 0.88 of it, edge is 0.5.
        const double edge = std::clamp((g.half - dist) / (0.24 * g.half), 0.0, 1.0);
        const double v = std::clamp((e.at.y() - (cy - 1.6 * R)) / (3.2 * R), 0.0, 1.0);
        const RGB c = colorAt(phase + 0.3 * v);
        const double a0 = 0.3 + 0.7 * e.depth;
        // The glow lifts the faint far dots most: at depth 0 the alpha rises from 0.3 to 0.72,
        // while at depth 1 it is already 1.
        const double alpha = (a0 + (1 - a0) * 0.6 * f2) * edge;
        if (alpha <= 0)
            continue;
        painter.setBrush(rgb(c[0], c[1], c[2], alpha));
        const double radius = (0.7 + 0.9 * e.depth) * (1 + 0.4 * f2);
        painter.drawEllipse(e.at, radius, radius);
    }
    painter.restore();
    return flags;
}

} // namespace nolvar
