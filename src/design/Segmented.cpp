#include "design/Segmented.h"

#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Palette.h"
#include "design/ShadowToken.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace nolvar {

namespace {

QFont segmentFont() {
    return systemFont(13, semibold);
}

} // namespace

Segmented::Segmented(const QStringList& labels, int selected, QWidget* parent)
    : QWidget(parent), m_labels(labels), m_selected(selected) {
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    if (m_selected >= 0 && m_selected < m_labels.size())
        setAccessibleName(m_labels[m_selected]);
}

void Segmented::setSelected(int index) {
    if (index < 0 || index >= m_labels.size() || index == m_selected)
        return;
    m_selected = index;
    setAccessibleName(m_labels[index]);
    update();
    emit selectedChanged(index);
}

int Segmented::segmentWidth(int index) const {
    return QFontMetrics(segmentFont()).horizontalAdvance(m_labels[index]) + 28;
}

QRect Segmented::segmentRect(int index) const {
    int x = inset;
    for (int i = 0; i < index; ++i)
        x += segmentWidth(i);
    return {x, inset, segmentWidth(index), height - 2 * inset};
}

QSize Segmented::sizeHint() const {
    int width = 2 * inset;
    for (int i = 0; i < m_labels.size(); ++i)
        width += segmentWidth(i);
    return {width, height};
}

void Segmented::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::isDark(this);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(track, Palette::fill.resolve(dark));
    painter.setFont(segmentFont());
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRectF r = segmentRect(i);
        if (i == m_selected) {
            paintShadow(painter, r, 7, ShadowToken::sm, dark);
            QPainterPath chip;
            chip.addRoundedRect(r, 7, 7);
            painter.fillPath(chip, Palette::surface.resolve(dark));
        }
        painter.setPen((i == m_selected ? Palette::text : Palette::textMuted).resolve(dark));
        painter.drawText(r, Qt::AlignCenter, m_labels[i]);
    }
    if (hasFocus()) {
        painter.setPen(QPen(Palette::accent.resolve(dark), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    }
}

void Segmented::mouseReleaseEvent(QMouseEvent* event) {
    for (int i = 0; i < m_labels.size(); ++i)
        if (segmentRect(i).contains(event->position().toPoint()))
            setSelected(i);
}

void Segmented::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left)
        setSelected(m_selected - 1);
    else if (event->key() == Qt::Key_Right)
        setSelected(m_selected + 1);
    else
        QWidget::keyPressEvent(event);
}

} // namespace nolvar
