#pragma once

#include "design/ColorMix.h"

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

} // namespace nolvar
