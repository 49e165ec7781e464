/*
 * Draws a pill-shaped button with an icon and a text, in an on or off colouring and a normal or
 * compact size. The setters return early when nothing changes; otherwise they ask for a repaint,
 * and for a new layout too where the size depends on the value. sizeHint and paintEvent must agree
 * on padding, icon size and gap, or the text would no longer fit its own chip.
 */
#include "seance/screens/FactChip.h"

#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace nolvar {

// The icon is held by address, so it must outlive the chip.
FactChip::FactChip(const Lucide& icon, const QString& text, bool interactive, QWidget* parent)
    : QAbstractButton(parent), m_icon(&icon), m_press(this) {
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (interactive) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    } else {
        setFocusPolicy(Qt::NoFocus);
        // A chip that is only for show lets clicks through to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void FactChip::setIcon(const Lucide& icon) {
    if (m_icon == &icon)
        return;
    m_icon = &icon;
    update();
}

void FactChip::setChipText(const QString& text) {
    if (text == this->text())
        return;
    setText(text);
    updateGeometry();
    update();
}

void FactChip::setOn(bool on) {
    if (on == m_on)
        return;
    m_on = on;
    // Only the colours depend on this, so the layout is left alone.
    update();
}

void FactChip::setCompactLook(bool compact) {
    if (compact == m_compact)
        return;
    m_compact = compact;
    // The font and the height both change with the look, so the layout has to ask for the size
    // again.
    updateGeometry();
    update();
}

QFont FactChip::textFont() const {
    return systemFont(m_compact ? 15 : 13);
}

QSize FactChip::sizeHint() const {
    // Rounded up, with a point to spare, so that the text is never cut at its own width.
    const int textWidth =
        text().isEmpty() ? 0 : int(std::ceil(QFontMetricsF(textFont()).horizontalAdvance(text()))) + 1;
    // The same 6 that paintEvent puts between icon and text; an icon alone gets no gap.
    const int gap = text().isEmpty() ? 0 : 6;
    return {padding() * 2 + iconSize() + gap + textWidth, m_compact ? 38 : 30};
}

void FactChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The two factors multiply, so a disabled chip is drawn at 0.7 of the press opacity.
    painter.setOpacity((isEnabled() ? 1.0 : 0.7) * m_press.opacity());
    const QRectF bounds = rect();
    const double radius = bounds.height() / 2;
    painter.fillPath(roundedPath(bounds, radius), (m_on ? Palette::brandSoft : Palette::surface).on(this));
    if (!m_on) {
        painter.setPen(QPen(Palette::line.on(this), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(innerBorderPath(bounds, radius));
    }
    const QColor ink = (m_on ? Palette::brandText : Palette::textMuted).on(this);
    const double mid = bounds.height() / 2;
    double x = padding();
    paintIcon(painter, *m_icon, QRectF(x, mid - iconSize() / 2.0, iconSize(), iconSize()), iconWeight, ink);
    x += iconSize() + 6;
    painter.setFont(textFont());
    painter.setPen(ink);
    const double right = bounds.width() - padding();
    const QFontMetricsF metrics(textFont());
    // The text is shortened only when the chip was given less width than sizeHint asks for.
    const QString shown = metrics.horizontalAdvance(text()) <= right - x
                              ? text()
                              : metrics.elidedText(text(), Qt::ElideRight, right - x);
    painter.drawText(QRectF(x, 0, std::max(0.0, right - x), bounds.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, shown);
}

} // namespace nolvar

#include "moc_FactChip.cpp"
