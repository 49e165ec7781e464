/*
 * Paints one rounded rectangle inside the contents margins and resolves its colour token for this
 * widget at each paint, so a changed palette needs only a repaint.
 */
#include "design/RoundedFill.h"

#include <QPainter>
#include <QPainterPath>

namespace nolvar {

RoundedFill::RoundedFill(double radius, const Token& colour, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_colour(colour) {}

void RoundedFill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(contentsRect()), m_radius, m_radius);
    painter.fillPath(path, m_colour.on(this));
}

} // namespace nolvar

#include "moc_RoundedFill.cpp"
