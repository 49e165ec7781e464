/*
 * Strokes part of a circle by translating clockwise turns into Qt's angles.
 */
#include "design/RingArc.h"

#include <QPainter>
#include <QPainterPath>

namespace nolvar {

void RingArc::paint(QPainter& painter) const {
    const double span = to - from;
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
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
        // From 0.25 to 0.5: the start is 90 - 90 = 0, at 3 o'clock, and the sweep of -90 ends at 6
        // o'clock.
        const double start = 90 - from * 360;
        path.arcMoveTo(box, start);
        path.arcTo(box, start, -span * 360);
        painter.drawPath(path);
    }
    painter.restore();
}

} // namespace nolvar
