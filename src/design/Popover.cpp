/*
 * Places a frameless window next to an anchor and paints it as a card with an arrow and its own
 * shadow. present() sizes it, chooses the side and the arrow's position, then moves and shows it;
 * painting and the window's cut build the same outline from m_above and m_arrowX. Hiding leads to
 * hideEvent, which emits dismissed() unless withdraw() asked for it. A passive popover filters the
 * whole application's events from present() until it is hidden.
 */
#include "design/Popover.h"

#include "design/Appearance.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/ShadowToken.h"
#include "design/WindowShape.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace nolvar {

namespace {
constexpr double radius = Radius::control;

// The card inside the shadow's margin, leaving room for the arrow on the side of the anchor.
QRectF cardBody(const QRect& rect, bool above) {
    const int arrowTop = above ? 0 : Popover::arrowHeight;
    const int arrowBottom = above ? Popover::arrowHeight : 0;
    return QRectF(rect).adjusted(Popover::margin, Popover::margin + arrowTop, -Popover::margin,
                                 -Popover::margin - arrowBottom);
}

// The card with its arrow, which points up at the anchor under it, or down at the anchor over it.
QPainterPath cardShape(const QRect& rect, double arrowX, bool above) {
    const QRectF body = cardBody(rect, above);
    QPainterPath shape;
    shape.addRoundedRect(body, radius, radius);
    // The arrow's base reaches one unit into the card, so the two shapes overlap and unite into
    // one outline with no line between them.
    const double base = above ? body.bottom() - 1 : body.top() + 1;
    const double tip = above ? body.bottom() + Popover::arrowHeight : body.top() - Popover::arrowHeight;
    QPainterPath arrow;
    arrow.moveTo(arrowX - Popover::arrowWidth / 2.0, base);
    arrow.lineTo(arrowX, tip);
    arrow.lineTo(arrowX + Popover::arrowWidth / 2.0, base);
    arrow.closeSubpath();
    return shape.united(arrow);
}

} // namespace

Popover::Popover(QWidget* content, Mode mode, QWidget* anchor)
    : QWidget(nullptr, (mode == Mode::grabbing ? Qt::Popup : Qt::ToolTip) | Qt::FramelessWindowHint |
                           Qt::NoDropShadowWindowHint),
      m_content(content), m_mode(mode), m_anchor(anchor) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing only hides the popover, so the same object can be presented again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    installEventFilter(this);
    if (mode == Mode::passive)
        setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin + arrowHeight, margin, margin);
    layout->setSpacing(0);
    layout->addWidget(content);
    // The popover follows the appearance its anchor is drawn in.
    if (anchor)
        Appearance::force(this, Appearance::isDark(anchor) ? ColorScheme::dark : ColorScheme::light);
}

void Popover::present() {
    if (!m_anchor)
        return;
    // Repeated on each showing, since the anchor's appearance may have changed since construction.
    Appearance::force(this, Appearance::isDark(m_anchor) ? ColorScheme::dark : ColorScheme::light);
    // The placement below works with width() and height(), so the size has to be settled first.
    adjustSize();
    const QPoint bottomCentre = m_anchor->mapToGlobal(QPoint(m_anchor->width() / 2, m_anchor->height()));
    const QPoint topCentre = m_anchor->mapToGlobal(QPoint(m_anchor->width() / 2, 0));
    // The clear margin overlaps the anchor on purpose: the arrow's tip lies `margin` below the
    // window's top, which puts it 2 below the anchor. The placement above mirrors this.
    QPoint topLeft(bottomCentre.x() - width() / 2, bottomCentre.y() - margin + 2);
    bool above = false;
    if (const QScreen* screen = m_anchor->screen()) {
        // Below the anchor when the popover fits there, else above it when there is more room above; on
        // the screen either way.
        const QRect area = screen->availableGeometry();
        const int roomBelow = area.bottom() + 1 - (bottomCentre.y() - margin + 2);
        const int roomAbove = topCentre.y() + margin - 2 - area.top();
        // With a height of 200 and 150 free below, 500 free above opens it above; 120 free above
        // keeps it below, and the clamp then moves it onto the screen.
        above = roomBelow < height() && roomAbove > roomBelow;
        if (above)
            topLeft.setY(topCentre.y() + margin - 2 - height());
        // The inner max keeps the upper bound from falling under the lower one, which std::clamp
        // requires, when the popover is larger than the screen; its left and top edges then stay
        // in view.
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    }
    // Moves the arrow's room from one side to the other. The total height is unchanged, so the
    // size and position worked out above still hold.
    setAbove(above);
    // Aims at the anchor's centre even when the window was pushed sideways, but stays clear of the
    // rounded corners. For an anchor centred 50 from the screen's left edge, a window 200 wide
    // moves to that edge and its arrow aims for 50 instead of 100.
    m_arrowX = std::clamp(double(bottomCentre.x() - topLeft.x()), margin + radius + arrowWidth / 2.0,
                          width() - margin - radius - arrowWidth / 2.0);
    move(topLeft);
    if (m_mode == Mode::passive)
        qApp->installEventFilter(this);
    show();
    // Without a compositing manager the clear margin would stand on black: the window is the card alone.
    WindowShape::cut(this, cardShape(rect(), m_arrowX, m_above).simplified());
    if (m_mode == Mode::grabbing)
        activateWindow();
}

void Popover::setAbove(bool above) {
    m_above = above;
    layout()->setContentsMargins(margin, margin + (above ? 0 : arrowHeight), margin,
                                 margin + (above ? arrowHeight : 0));
}

void Popover::withdraw() {
    // hide() runs hideEvent before it returns, so the flag needs to be set only around this call.
    m_withdrawing = true;
    hide();
    m_withdrawing = false;
}

void Popover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::isDark(this);
    paintShadow(p, cardBody(rect(), m_above), radius, ShadowToken::md, dark);
    const QPainterPath card = cardShape(rect(), m_arrowX, m_above);
    p.fillPath(card, Palette::surface.resolve(dark));
    p.setPen(QPen(Palette::line.resolve(dark), 1));
    p.drawPath(card);
}

void Popover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Popover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_mode == Mode::passive)
        qApp->removeEventFilter(this);
    if (!m_withdrawing)
        emit dismissed();
}

bool Popover::eventFilter(QObject* watched, QEvent* event) {
    // The cut is computed from the window's size, so a resize while shown needs a new one. The
    // constructor installs the popover as its own filter for this, in both modes.
    if (watched == this && event->type() == QEvent::Resize && isVisible())
        WindowShape::cut(this, cardShape(rect(), m_arrowX, m_above).simplified());
    if (m_mode == Mode::passive && isVisible()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* widget = qobject_cast<QWidget*>(watched);
            const bool inside =
                widget && (widget == this || isAncestorOf(widget) ||
                           (m_anchor && (widget == m_anchor || m_anchor->isAncestorOf(widget))));
            if (!inside)
                hide();
        } else if (event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Escape is consumed here, so nothing under the popover acts on it too. A press
            // outside is passed on and still reaches what was clicked.
            hide();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace nolvar

#include "moc_Popover.cpp"
