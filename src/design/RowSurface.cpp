#include "design/RowSurface.h"

#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace nolvar {

RowSurface::RowSurface(const QString& badge, const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_badge(badge) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFont(systemFont(15));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

QSize RowSurface::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 64, 44};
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
    const bool dark = Appearance::isDark(this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    QColor fill = Palette::surface.resolve(dark);
    if (isDown() || underMouse())
        fill = Palette::fill.resolve(dark);
    painter.fillPath(path, fill);
    painter.setPen(QPen(Palette::line.resolve(dark), 1));
    painter.drawPath(path);
    if (hasFocus()) {
        painter.setPen(QPen(Palette::brand.resolve(dark), 2));
        painter.drawPath(path);
    }
    const QRectF badgeRect(12, (height() - 22) / 2.0, 22, 22);
    QPainterPath badge;
    badge.addRoundedRect(badgeRect, 6, 6);
    painter.fillPath(badge, Palette::fill.resolve(dark));
    painter.setFont(systemFont(12, QFont::DemiBold));
    painter.setPen(Palette::textMuted.resolve(dark));
    painter.drawText(badgeRect, Qt::AlignCenter, m_badge);
    painter.setFont(font());
    painter.setPen(Palette::text.resolve(dark));
    const QRectF textRect(badgeRect.right() + 12, 0, width() - badgeRect.right() - 24, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));
}

} // namespace nolvar
