/*
 * Keeps the leading picture of a menu button in place and tracks the pointer over it. Entering and
 * leaving flip m_hover and ask for a repaint, in which the subclass calls paintHover().
 */
#include "shell/RailMenuButton.h"

#include "design/MenuAnchor.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QPainter>

namespace nolvar {

namespace {

constexpr int leadInset = Spacing::sm;

} // namespace

RailMenuButton::RailMenuButton(QWidget* parent) : QAbstractButton(parent) {
    MenuAnchor::make(this);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RailMenuButton::setLead(QWidget* lead, int side) {
    // The button owns the picture and deletes the old one here, so `lead` must not be the picture
    // already set.
    delete m_lead.data();
    m_lead = lead;
    m_leadSide = side;
    if (!lead)
        return;
    lead->setParent(this);
    // Clicks pass through the picture to the button beneath.
    lead->setAttribute(Qt::WA_TransparentForMouseEvents);
    lead->show();
    placeLead();
}

void RailMenuButton::placeLead() {
    // A 24-point picture in a button 40 high starts at (40 - 24) / 2 = 8.
    if (m_lead)
        m_lead->setGeometry(leadInset, (height() - m_leadSide) / 2, m_leadSide, m_leadSide);
}

void RailMenuButton::paintHover(QPainter& painter) const {
    if (m_hover)
        painter.fillPath(roundedPath(QRectF(rect())), Palette::railHover.on(this));
}

void RailMenuButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeLead();
}

void RailMenuButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RailMenuButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace nolvar

#include "moc_RailMenuButton.cpp"
