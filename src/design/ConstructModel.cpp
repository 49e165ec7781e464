/*
 * Turns a sphere of dots into the brand mark and back, in a loop. build() runs once per model: it
 * samples the mark's mask into landing points, makes as many points on a sphere and pairs the two
 * sets by their angle round the centre. draw() then works out each dot's place from the time alone
 * and changes nothing in the model, so cached() can hand one instance to several views. The key
 * times 1.4, 4.2, 5.2 and 6.6 s are repeated in both timing methods, and 1.4 in build() as well,
 * so they have to move together.
 */
#include "design/ConstructModel.h"

#include "design/BrandMark.h"
#include "design/Waiting.h"

#include <QImage>
#include <QMap>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>

#include <numeric>

namespace nolvar {

using namespace waiting;

namespace {

constexpr int maskSide = 400;
constexpr double sphereRadius = 52;
constexpr double twoPi = 2 * M_PI;

} // namespace

double ConstructModel::Generator::next() {
    // Unsigned arithmetic wraps at 2^32, and the division by that number keeps the result in [0,
    // 1). The same seed repeats the same sequence.
    m_state += 0x6D2B79F5u;
    uint32_t t = m_state;
    t = (t ^ (t >> 15)) * (t | 1u);
    t = t ^ (t + (t ^ (t >> 7)) * (t | 61u));
    return double(t ^ (t >> 14)) / 4294967296.0;
}

QImage ConstructModel::markMask() {
    QImage mask(maskSide, maskSide, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    // Four pixels to a unit of the 100-unit mark. build() counts on this scale in its 0.0625 and
    // in its factor of 4.
    p.scale(maskSide / 100.0, maskSide / 100.0);
    QPainterPath path = brandMarkPath();
    path.setFillRule(Qt::OddEvenFill);
    p.fillPath(path, Qt::white);
    return mask;
}

ConstructModel::ConstructModel(int count) {
    build(count, markMask());
}

// The mask has to keep markMask()'s scale of four pixels to a unit.
ConstructModel::ConstructModel(int count, const QImage& mask) {
    build(count, mask);
}

std::shared_ptr<const ConstructModel> ConstructModel::cached(int count) {
    static QMutex lock;
    static QMap<int, std::shared_ptr<const ConstructModel>> models;
    // Held while a model is built, so two threads asking for the same count get one model, and the
    // second waits for it.
    QMutexLocker locker(&lock);
    auto it = models.constFind(count);
    if (it != models.constEnd())
        return *it;
    auto model = std::make_shared<const ConstructModel>(count);
    models.insert(count, model);
    return model;
}

// Turns p about the vertical axis by a, scales it by k and then tips it by the fixed tilt.
ConstructModel::Vec3 ConstructModel::turn(const Vec3& p, double a, double k) {
    const double x = k * (p.x * std::cos(a) + p.z * std::sin(a));
    const double z1 = k * (p.z * std::cos(a) - p.x * std::sin(a));
    const double y1 = k * p.y;
    return {x, y1 * cosTilt - z1 * sinTilt, y1 * sinTilt + z1 * cosTilt};
}

// The angle clockwise from twelve o'clock, with y pointing down: (1, 0) gives a quarter turn, and
// (-1, 0) three quarters, because the added full turn lifts atan2's negative half.
double ConstructModel::clockKey(double x, double y) {
    return std::fmod(std::atan2(x, -y) + twoPi, twoPi);
}

void ConstructModel::build(int count, const QImage& mask) {
    Generator random(11);
    // Sampling the mark on a jittered grid.
    qint64 inside = 0;
    for (int r = 0; r < mask.height(); ++r) {
        const uchar* line = mask.constScanLine(r);
        for (int c = 0; c < mask.width(); ++c)
            inside += line[c] > 128 ? 1 : 0;
    }
    // A pixel covers 0.25 × 0.25 units, so 64000 pixels inside make an area of 4000. For 1000 dots
    // the grid step is then sqrt(4000 / 1000) = 2. The dots found come close to the count but need
    // not equal it.
    const double area = double(inside) * 0.0625;
    const double c = std::sqrt(area / double(count));
    m_spacing = c;
    QList<QPointF> landing;
    // An empty mask (or no dots) gives no grid: a step of 0 would never end.
    if (std::isfinite(c) && c > 0) {
        for (double y = c / 2; y < 100; y += c) {
            for (double x = c / 2; x < 100; x += c) {
                const double r1 = random.next();
                const double r2 = random.next();
                const QPointF u(x + (r1 - 0.5) * c * 0.5, y + (r2 - 0.5) * c * 0.5);
                const long px = std::lround(u.x() * 4);
                const long py = std::lround(u.y() * 4);
                // The jitter can push a point of the last row or column past the mask.
                if (px >= 0 && px < mask.width() && py >= 0 && py < mask.height() &&
                    mask.constScanLine(int(py))[px] > 128)
                    landing.append(u - QPointF(50, 50));
            }
        }
    }
    const qsizetype n = landing.size();
    // The Fibonacci sphere, and its pose when the dots start to fly.
    QList<Vec3> unit(n);
    QList<Vec3> turned(n);
    const double d = n == 1 ? 1.0 : double(n - 1);
    // The same angle and swell as draw() computes at t = 1.4; the formulas have to stay alike, or
    // the pairing below would be made for another pose than the one the dots leave from.
    const double angle = 2 * M_PI * 1.4 / loop - 0.6;
    const double scale = 1 + 0.025 * std::sin(4 * M_PI * 1.4 / loop);
    for (qsizetype i = 0; i < n; ++i) {
        const double y = 1 - 2 * double(i) / d;
        const double r = std::sqrt(std::max(0.0, 1 - y * y));
        const double phi = double(i) * goldenAngle;
        unit[i] = {r * std::cos(phi), y, r * std::sin(phi)};
        turned[i] = turn({unit[i].x * sphereRadius, unit[i].y * sphereRadius, unit[i].z * sphereRadius},
                         angle, scale);
    }
    QList<qsizetype> sphereOrder(n);
    std::iota(sphereOrder.begin(), sphereOrder.end(), 0);
    QList<qsizetype> markOrder = sphereOrder;
    std::stable_sort(sphereOrder.begin(), sphereOrder.end(), [&](qsizetype a, qsizetype b) {
        return clockKey(turned[a].x, turned[a].y) < clockKey(turned[b].x, turned[b].y);
    });
    std::stable_sort(markOrder.begin(), markOrder.end(), [&](qsizetype a, qsizetype b) {
        return clockKey(landing[a].x(), landing[a].y()) < clockKey(landing[b].x(), landing[b].y());
    });
    m_dots.reserve(n);
    // The k-th dot round the sphere flies to the k-th point round the mark, which keeps a dot
    // roughly in its own direction from the centre instead of crossing the whole figure.
    for (qsizetype k = 0; k < n; ++k) {
        const QPointF m = landing[markOrder[k]];
        const Vec3& s = unit[sphereOrder[k]];
        // Three quarters of the lag follow the clock angle, so the flight sweeps round the mark,
        // and a random quarter roughens the front. The sum stays between 0 and 1.
        const double lag = clockKey(m.x(), m.y()) / twoPi * 0.75 + random.next() * 0.25;
        m_dots.append(Dot{{s.x * sphereRadius, s.y * sphereRadius, s.z * sphereRadius}, m, lag});
    }
}

ConstructModel::Timing ConstructModel::dotTiming(double lag, double t) {
    if (t < 1.4)
        return {0, 0};
    if (t < 4.2) {
        const double u = (t - 1.4) / (4.2 - 1.4);
        // The first value runs over 0.42 of the phase and the second over the 0.2 after it. A lag
        // of 0 ends at u = 0.62, and a lag of 1 at 0.38 + 0.42 + 0.2 = 1, just when the phase
        // does.
        return {easeInOut((u - 0.38 * lag) / 0.42), easeInOut((u - 0.38 * lag - 0.42) / 0.2)};
    }
    if (t < 5.2)
        return {1, 1};
    // On the way back the second value goes first. With a lag of 1 the offset is 0.35 and the
    // first value needs until v = 0.65, which is again the end of the phase.
    const double v = (t - 5.2) / (6.6 - 5.2) - (0.25 * lag + 0.1);
    return {1 - easeInOut((v - 0.2) / 0.45), 1 - easeInOut(v / 0.2)};
}

double ConstructModel::markOpacity(double t) {
    if (t < 1.4 || t >= 6.6)
        return 0;
    // The whole mark fades in over the last 14 % of the phase, from about 3.81 s to 4.2 s.
    if (t < 4.2)
        return easeInOut(((t - 1.4) / (4.2 - 1.4) - 0.86) / 0.14);
    if (t < 5.2)
        return 1;
    return 1 - easeInOut((t - 5.2) / (6.6 - 5.2) / 0.12);
}

void ConstructModel::draw(QPainter& painter, bool still, bool dark, double width, double height,
                          double t) const {
    // At a side of 190 one unit is one point, which leaves a margin round the sphere of radius 52
    // and the 100-unit mark.
    const double s = std::min(width, height) / 190;
    const QPointF centre(width / 2, height / 2);
    const double near[3] = {0, 103, 255};
    const double far[3] = {dark ? 1.0 : 159.0, dark ? 59.0 : 194.0, dark ? 152.0 : 253.0};
    const QColor brand = QColor::fromRgbF(0, float(103.0 / 255.0), 1);

    // One full turn, and below two swells, fit in a loop, so its end meets its start.
    const double angle = twoPi * t / loop - 0.6;
    const double swell = 1 + 0.025 * std::sin(4 * M_PI * t / loop);
    struct Entry {
        QPointF at;
        double w;
        double a;
    };
    struct Tile {
        QPointF m;
        double l;
    };
    QList<Entry> entries;
    QList<Tile> tiles;
    entries.reserve(m_dots.size());
    for (const Dot& dot : m_dots) {
        const Vec3 p = turn(dot.s, angle, swell);
        const Timing timing = dotTiming(dot.lag, t);
        // Depth shrinks to 0 as the dot nears the mark, so the perspective factor becomes 1 and
        // the dot arrives exactly at its point. At z0 = 40 the factor is 320 / 280 = 1.14.
        const double z0 = p.z * (1 - timing.o);
        const double b = std::clamp((z0 / 104 + 1) * 0.5, 0.0, 1.0);
        // Rises from the depth shade b to 1 during the flight, so a landed dot has exactly the
        // brand colour at full strength.
        const double w = (1 - b) * timing.o + b;
        const QPointF flat(p.x + timing.o * (dot.m.x() - p.x), p.y + timing.o * (dot.m.y() - p.y));
        entries.append({centre + s * 320 / (320 - z0) * flat, w, 1 - timing.l});
        if (timing.l > 0)
            tiles.append({dot.m, timing.l});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.w < b.w; });

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The lower bound keeps dots visible in a small box: at s = 0.5 the base is 0.6, not 0.425.
    const double base = std::max(0.85 * s, 0.6);
    for (const Entry& e : entries) {
        if (e.a <= 0)
            continue;
        const double k = 0.2 + 0.8 * e.w;
        QColor color = rgb(far[0] + (near[0] - far[0]) * k, far[1] + (near[1] - far[1]) * k,
                           far[2] + (near[2] - far[2]) * k, e.a * (0.35 + 0.65 * e.w));
        painter.setBrush(color);
        const double radius = (0.7 + 0.8 * e.w) * base;
        painter.drawEllipse(e.at, radius, radius);
    }
    // The steps apply to a point in reverse: the mark's middle (50, 50) moves to the origin, is
    // scaled and then lands on the centre.
    QTransform toScreen;
    toScreen.translate(centre.x(), centre.y());
    toScreen.scale(s, s);
    toScreen.translate(-50, -50);
    QPainterPath mark = toScreen.map(brandMarkPath());
    mark.setFillRule(Qt::OddEvenFill);
    if (!tiles.isEmpty()) {
        painter.save();
        // The tiles grow past the outline, and the clip cuts them to the mark. The inner save and
        // restore drop it again before the fill.
        painter.setClipPath(mark);
        painter.setBrush(brand);
        for (const Tile& tile : tiles) {
            // With a spacing of 2 a tile grows from 0.8 to 1.9 units, enough to overlap the tiles
            // one step away.
            const double radius = s * (0.8 + tile.l * (0.95 * m_spacing - 0.8));
            painter.drawEllipse(centre + s * tile.m, radius, radius);
        }
        painter.restore();
    }
    // When still, the mark is filled at any t; otherwise the fill covers the tiles once they have
    // grown together.
    const double f = still ? 1.0 : markOpacity(t);
    if (f > 0) {
        painter.setOpacity(painter.opacity() * f);
        painter.fillPath(mark, brand);
    }
    painter.restore();
}

} // namespace nolvar
