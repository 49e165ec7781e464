#pragma once

#include <QColor>
#include <QPointF>

class QPainter;

namespace nolvar {

// One arc of a ring chart: part of a circle, in turns clockwise from 12 o'clock, stroked `lineWidth` wide.
// A full turn draws the whole circle.
struct RingArc {
    QPointF centre;
    double radius = 0;
    double lineWidth = 1;
    double from = 0;
    double to = 1;
    QColor color;
    Qt::PenCapStyle cap = Qt::FlatCap;

    void paint(QPainter& painter) const;
};

// a mixed with b by `t` (0 gives a, 1 gives b) in the OKLab perceptual space; alpha mixes linearly.
QColor mixPerceptual(const QColor& a, const QColor& b, double t);

} // namespace nolvar
