#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

#include <array>
#include <functional>
#include <optional>

class QPainter;

namespace nolvar {

// The summarizing animation's dot cloud: dots that drift loose around a centre and gather every 7.6 s
// into a turning sphere, in a cyclic palette; and, once told, the landing (gather, glow, swell and fade).
// Drawing carries a little state from frame to frame, so each view owns its model.
class ConstellationModel {
public:
    using Vec3 = std::array<double, 3>;
    using RGB = std::array<double, 3>; // 0…255

    struct Dot {
        Vec3 s;     // place on the unit sphere (y down, z towards the viewer)
        Vec3 c;     // resting place in the loose cloud, in sphere radii
        double lag; // how late it gathers
        double jit; // its own scale of the sphere radius
        double ph;  // phase of its wobble
    };
    struct Flags {
        bool writing = false; // the landing has run for more than 1.0 s
        bool gone = false;    // more than 3.8 s
        friend bool operator==(const Flags&, const Flags&) = default;
    };

    // Uniform doubles in [0, 1); the system's random source unless a test gives its own.
    using Random = std::function<double()>;

    explicit ConstellationModel(int count, std::optional<RGB> color = std::nullopt, Random random = {});

    static const QList<RGB>& defaultPalette();

    const QList<Dot>& dots() const { return m_dots; }
    const QList<RGB>& palette() const { return m_palette; }
    double last() const { return m_last; }
    double angle() const { return m_angle; }
    double spin() const { return m_spin; }
    std::optional<double> landAt() const { return m_landAt; }
    double gatherFrom() const { return m_gFrom; }

    RGB colorAt(double x) const;
    // The three title colours at a time (phases x, x + 0.15, x + 0.3; x = t / 6, or 0 when reduced).
    QList<QColor> textGradient(bool reduced, double t) const;
    static double gatherLevel(double x);
    // Starts the landing at time x; later calls change nothing.
    void land(double x);

    struct Geometry {
        QPointF centre;
        double half;   // half the side of the square the cloud lives in
        double radius; // the sphere's radius
    };
    static Geometry geometry(double width, double height, double top);

    // One frame at time t (seconds) in a W × H box with `top` points kept clear above.
    Flags draw(QPainter& painter, bool reduced, double width, double height, double t, double top);

private:
    QList<Dot> m_dots;
    QList<RGB> m_palette;
    double m_last = 0;
    double m_angle = 0;
    double m_spin = 0;
    std::optional<double> m_landAt;
    double m_gFrom = 0;
};

} // namespace nolvar
