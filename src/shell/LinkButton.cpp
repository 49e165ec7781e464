/*
 * Draws a button as bare text, sized to its label and faded through the press style's opacity.
 */
#include "shell/LinkButton.h"

#include <QFontMetrics>
#include <QPainter>

namespace nolvar {

LinkButton::LinkButton(const QString& text, const QFont& font, const Token& color, QWidget* parent)
    : QAbstractButton(parent), m_font(font), m_color(color), m_press(this) {
    setText(text);
    setAccessibleName(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab only: a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const {
    // Measures with the same font paintEvent draws with; text 60 wide and 15 high gives 62 × 19.
    const QFontMetrics metrics(m_font);
    return {metrics.horizontalAdvance(text()) + 2, metrics.height() + 4};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(m_press.opacity());
    painter.setFont(m_font);
    painter.setPen(m_color.on(this));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace nolvar

#include "moc_LinkButton.cpp"
