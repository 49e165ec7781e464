#pragma once

#include <QList>
#include <QPointF>

#include <cstdint>
#include <memory>

class QImage;
class QPainter;

namespace nolvar {

// The thinking animation's dots: where each sits on a sphere of radius 52 (mark units), where it lands on
// the brand mark (mark units: the mark's 100-unit box centred on 0, y down) and how late it moves. Built
// once per dot count for the process from a fixed generator, so every build of a count is the same.
class ConstructModel {
public:
    struct Vec3 {
        double x = 0, y = 0, z = 0;
        friend bool operator==(const Vec3&, const Vec3&) = default;
    };
    struct Dot {
        Vec3 s;
        QPointF m;
        double lag = 0;
        friend bool operator==(const Dot&, const Dot&) = default;
    };
    struct Timing {
        double o; // flight: 0 on the sphere, 1 on the mark
        double l; // landing: 0 a flying dot, 1 a full tile
        friend bool operator==(const Timing&, const Timing&) = default;
    };

    // mulberry32 over a 32-bit state: one draw in [0, 1).
    class Generator {
    public:
        explicit Generator(uint32_t seed = 11) : m_state(seed) {}
        double next();
        uint32_t state() const { return m_state; }

    private:
        uint32_t m_state;
    };

    explicit ConstructModel(int count);
    // Builds from a mask of the mark (400 × 400 grey bytes; above 128 counts as inside).
    ConstructModel(int count, const QImage& mask);

    // The shared model for a count, built on first use; the cache is guarded by a lock.
    static std::shared_ptr<const ConstructModel> cached(int count);
    // The mark drawn into a 400 × 400 grey buffer.
    static QImage markMask();

    const QList<Dot>& dots() const { return m_dots; }
    double spacing() const { return m_spacing; }

    // The sphere turned by angle `a` and scaled by `k`, then tilted by 0.38 rad.
    static Vec3 turn(const Vec3& point, double a, double k);
    // 0 at twelve o'clock, growing clockwise on screen.
    static double clockKey(double x, double y);
    static Timing dotTiming(double lag, double t);
    static double markOpacity(double t);

    // One frame at loop time t (0 ≤ t < 6.6) in a W × H box; `still` draws the finished mark.
    void draw(QPainter& painter, bool still, bool dark, double width, double height, double t) const;

    static constexpr double loop = 6.6;
    static constexpr double stillTime = 4.7;

private:
    void build(int count, const QImage& mask);

    QList<Dot> m_dots;
    double m_spacing = 0;
};

} // namespace nolvar
