/*
 * Paints the background, press dimming and keyboard focus ring shared by clickable rows, then
 * hands the painter to the subclass for the content. Entering and leaving ask for a repaint
 * because isLit() is worked out afresh in each paint.
 */
#include "design/RowSurface.h"

#include "design/Appearance.h"
#include "design/FocusRing.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QPainter>

namespace nolvar {

RowSurface::RowSurface(QWidget* parent) : QAbstractButton(parent), m_press(this) {
    setCursor(Qt::PointingHandCursor);
    // Reached with the keyboard only: a click needs no focus ring left behind.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

bool RowSurface::isLit() const {
    return isDown() || underMouse();
}

void RowSurface::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    update();
}

void RowSurface::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}

void RowSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the fill, the ring and the content dim together.
    painter.setOpacity(m_press.opacity());
    const bool dark = Appearance::isDark(this);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isLit())
        painter.fillPath(roundedPath(shape, Radius::card), Palette::surface.resolve(dark));
    if (FocusRing::showsKeyboardFocus(this)) {
        painter.setPen(QPen(Palette::brand.resolve(dark), 2));
        // The path now lies 1 inside the edge, half the pen's width of 2, so the ring is not cut
        // off.
        painter.drawPath(roundedPath(shape.adjusted(0.5, 0.5, -0.5, -0.5), Radius::card));
    }
    // The painter still carries the opacity and, with keyboard focus, the ring's pen, so the
    // content has to set its own pen.
    paintContent(painter, dark);
}

} // namespace nolvar

#include "moc_RowSurface.cpp"
