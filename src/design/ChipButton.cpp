/*
 * Lays out and paints the chip with one set of distances: 14 points at each end and, with an icon,
 * 15 for it and 8 after it. The size hints and paintEvent() repeat these numbers, so they have to
 * change together. Hovering only sets m_hover and asks for a repaint; the colours are chosen while
 * painting.
 */
#include "design/ChipButton.h"

#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace nolvar {

ChipButton::ChipButton(const Lucide* icon, const QString& text, bool disabled, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_press(this) {
    setText(text);
    setAccessibleName(text);
    setEnabled(!disabled);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the chip, but a click does not take the focus from the widget that has it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(height);
}

QSize ChipButton::sizeHint() const {
    // Rounded up, with a pixel to spare, so that the painted text never elides at its own size.
    int width = 14 + int(std::ceil(QFontMetricsF(systemFont(13)).horizontalAdvance(text()))) + 1 + 14;
    if (m_icon)
        width += 15 + 8;
    return {width, height};
}

// Counts no text, so a layout may squeeze the chip and leave paintEvent() to elide the title.
QSize ChipButton::minimumSizeHint() const {
    return {14 + (m_icon ? 15 + 8 : 0) + 14, height};
}

void ChipButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChipButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ChipButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so fill, border, icon and text fade together.
    painter.setOpacity((isEnabled() ? 1.0 : 0.6) * m_press.opacity());
    const QRectF shape = rect();
    const double radius = shape.height() / 2;
    painter.fillPath(roundedPath(shape, radius), Palette::surface.on(this));
    painter.setPen(QPen((m_hover ? Palette::lineStrong : Palette::line).on(this), 1));
    painter.drawPath(innerBorderPath(shape, radius));
    const QColor ink = (m_hover ? Palette::text : Palette::textMuted).on(this);
    double x = 14;
    if (m_icon) {
        paintIcon(painter, *m_icon, QRectF(x, shape.center().y() - 7.5, 15, 15), iconWeight, ink);
        x += 15 + 8;
    }
    const QFont font = systemFont(13);
    painter.setFont(font);
    painter.setPen(ink);
    // A chip 153 wide with an icon leaves 153 - 37 - 14 = 102 for the text; one narrower than its
    // margins gets 0, not a negative width.
    const double width = std::max(0.0, shape.width() - x - 14);
    painter.drawText(QRectF(x, 0, width, shape.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(text(), Qt::ElideRight, int(width)));
}

} // namespace nolvar

#include "moc_ChipButton.cpp"
