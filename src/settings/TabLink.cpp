#include "settings/TabLink.h"

#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Palette.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>

namespace nolvar {

TabLink::TabLink(const QString& label, bool on, QWidget* parent)
    : QAbstractButton(parent), m_on(on), m_press(this) {
    setText(label);
    setAccessibleName(label);
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    // Assistive technologies hear which tab is shown.
    if (on)
        setAccessibleDescription(QStringLiteral("Selected"));
}

QFont TabLink::labelFont() const {
    return systemFont(13, m_on ? QFont::DemiBold : QFont::Normal);
}

QSize TabLink::sizeHint() const {
    // As wide as its label in its own weight: a bold width for every link would push the strip onto a
    // second line at the window's default size.
    return {QFontMetrics(labelFont()).horizontalAdvance(text()) + 2 * padding, 36};
}

void TabLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_press.opacity());
    if (m_on || m_hover) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Radius::control, Radius::control);
        painter.fillPath(shape, Palette::fill.on(this));
    }
    painter.setFont(labelFont());
    painter.setPen((m_on || m_hover ? Palette::text : Palette::textMuted).on(this));
    painter.drawText(rect().adjusted(padding, 0, -padding, 0), Qt::AlignCenter, text());
}

void TabLink::enterEvent(QEnterEvent*) {
    m_hover = true;
    update();
}

void TabLink::leaveEvent(QEvent*) {
    m_hover = false;
    update();
}

} // namespace nolvar
