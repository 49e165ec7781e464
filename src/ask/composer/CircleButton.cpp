#include "ask/composer/CircleButton.h"
#include "design/PlainTip.h"

#include "design/Appearance.h"
#include "design/Icon.h"

#include <QPainter>

namespace nolvar {

CircleButton::CircleButton(const Lucide* icon, int iconSize, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_iconSize(iconSize), m_press(this) {
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    // A Tab stop; a click leaves the keys where they are (the field it sends).
    setFocusPolicy(Qt::TabFocus);
    setLabel(label);
}

void CircleButton::setIcon(const Lucide* icon) {
    m_icon = icon;
    update();
}

void CircleButton::setColors(const Token& ink, const Token& fill) {
    m_ink = ink;
    m_fill = fill;
    update();
}

void CircleButton::setLabel(const QString& label) {
    // The same label again tells readers nothing: Qt would say the name and the description changed.
    if (accessibleName() == label)
        return;
    setAccessibleName(label);
    setToolTip(plainTip(label));
}

void CircleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_press.opacity());
    const bool dark = Appearance::isDark(this);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill.resolve(dark));
    p.drawEllipse(QRectF(rect()));
    const QColor ink = m_ink.resolve(dark);
    if (!m_icon) {
        const double s = 10;
        p.fillRect(QRectF((width() - s) / 2, (height() - s) / 2, s, s), ink);
        return;
    }
    const QRectF box((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
    paintIcon(p, *m_icon, box, 1.75, ink);
}

} // namespace nolvar

#include "moc_CircleButton.cpp"
