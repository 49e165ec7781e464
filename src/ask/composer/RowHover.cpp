/*
 * Draws the fill of a hovered or pressed row and the button that carries it. RowHoverButton keeps
 * its own hover flag, and each change of it asks for a repaint; paintEvent() then works out lit
 * and dark afresh, so neither is cached.
 */
#include "ask/composer/RowHover.h"

#include "design/Appearance.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QLayout>
#include <QPainter>

namespace nolvar {

void RowHover::paint(QPainter& painter, const QRectF& rect, bool lit, bool dark) const {
    if (!lit)
        return;
    // Saved and restored so that antialiasing doesn't stay on for whatever the caller draws next
    // with the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedPath(rect, radius), Palette::fill.resolve(dark));
    painter.restore();
}

RowHoverButton::RowHoverButton(RowHover style, QWidget* parent) : QAbstractButton(parent), m_style(style) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

QSize RowHoverButton::sizeHint() const {
    // The button draws no text or icon, so its size is that of its children's layout, and empty
    // until one is set.
    return layout() ? layout()->sizeHint() : QSize(0, 0);
}

QSize RowHoverButton::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QSize(0, 0);
}

void RowHoverButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_style.paint(painter, QRectF(rect()), isLit(), Appearance::isDark(this));
}

void RowHoverButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void RowHoverButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}

} // namespace nolvar

#include "moc_RowHover.cpp"
