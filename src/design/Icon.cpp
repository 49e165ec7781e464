/*
 * Fits outlines from the 24-unit grid into a rectangle, paints them, and wraps that in a
 * fixed-size widget that lets mouse events through and looks its colour up at each paint.
 */
#include "design/Icon.h"

#include "design/Decorative.h"

#include <QPainter>
#include <QPen>

namespace nolvar {

QPainterPath fitIconPath(const QPainterPath& path, const QRectF& rect) {
    // In a 30 × 18 rect at the origin the scale is 0.75 and the icon 18 wide, so it starts at x =
    // 6, y = 0.
    const double scale = std::min(rect.width(), rect.height()) / 24.0;
    QTransform t;
    t.translate(rect.left() + (rect.width() - 24 * scale) / 2, rect.top() + (rect.height() - 24 * scale) / 2);
    t.scale(scale, scale);
    return t.map(path);
}

void paintIcon(QPainter& painter, const Lucide& icon, const QRectF& rect, double weight,
               const QColor& color) {
    const double size = std::min(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The path is mapped, not the painter scaled, so the pen takes the final width: 1.75 at 16
    // points gives about 1.17.
    QPen pen(color, iconLineWidth(size, weight), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(fitIconPath(icon.stroke.path(), rect));
    if (icon.fill) {
        QPainterPath solid = fitIconPath(icon.fill->path(), rect);
        // Overlapping parts wound the same way stay solid; the default odd-even rule would cut
        // holes.
        solid.setFillRule(Qt::WindingFill);
        painter.fillPath(solid, color);
    }
    painter.restore();
}

Icon::Icon(const Lucide& icon, int size, double weight, const Token& color, QWidget* parent)
    : QWidget(parent), m_icon(&icon), m_size(size), m_weight(weight), m_color(color) {
    setDecorative(this);
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void Icon::setIcon(const Lucide& icon) {
    // Only the address is kept, so the icon must outlive this widget.
    m_icon = &icon;
    update();
}

void Icon::setColor(const Token& color) {
    m_color = color;
    update();
}

void Icon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF square((width() - m_size) / 2.0, (height() - m_size) / 2.0, m_size, m_size);
    paintIcon(p, *m_icon, square, m_weight, m_color.on(this));
}

} // namespace nolvar

#include "moc_Icon.cpp"
