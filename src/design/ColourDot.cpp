/*
 * Paints a dot of fixed size, choosing fill or ring at each paint by whether the colour is valid.
 */
#include "design/ColourDot.h"

#include "design/Palette.h"

#include <QPainter>

namespace nolvar {

ColourDot::ColourDot(const QColor& colour, QWidget* parent) : QWidget(parent), m_colour(colour) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

void ColourDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves a 9-point circle in the 10-point widget, so the ring's 1-point stroke just
    // reaches the edge.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_colour.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
    } else {
        painter.setPen(QPen(Palette::lineStrong.on(this), 1));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawEllipse(circle);
}

} // namespace nolvar

#include "moc_ColourDot.cpp"
