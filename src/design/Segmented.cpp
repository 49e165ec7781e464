#include "design/Segmented.h"

#include "design/Appearance.h"
#include "design/FocusRing.h"
#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/ShadowToken.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace nolvar {

namespace {

QFont segmentFont(bool chosen) {
    return systemFont(13, chosen ? semibold : QFont::Normal);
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

Segmented::Segmented(const QList<SegmentOption>& options, const QString& value, QWidget* parent)
    : Segmented(QStringList(), -1, parent) {
    for (const SegmentOption& option : options) {
        m_labels.append(option.text);
        m_values.append(option.value);
    }
    m_selected = int(m_values.indexOf(value));
    setAccessibleName(m_selected >= 0 ? m_labels[m_selected] : QString());
}

void Segmented::setSelected(int index) {
    if (index < 0 || index >= m_labels.size() || index == m_selected)
        return;
    m_selected = index;
    setAccessibleName(m_labels[index]);
    update();
    emit selectedChanged(index);
    if (index < m_values.size())
        emit valueChanged(m_values[index]);
}

QString Segmented::value() const {
    return m_selected >= 0 && m_selected < m_values.size() ? m_values[m_selected] : QString();
}

void Segmented::setValue(const QString& value) {
    const int index = int(m_values.indexOf(value));
    if (index == m_selected)
        return;
    if (index >= 0) {
        setSelected(index);
        return;
    }
    m_selected = -1;
    setAccessibleName(QString());
    update();
}

int Segmented::segmentWidth(int index) const {
    // Measured in the chosen weight, so a segment keeps its width when it is chosen.
    const int text = QFontMetrics(segmentFont(true)).horizontalAdvance(m_labels[index]);
    return std::min(text, maxTextWidth) + 24;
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
    track.addRoundedRect(QRectF(rect()), Radius::control, Radius::control);
    painter.fillPath(track, Palette::fill.resolve(dark));
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRectF r = segmentRect(i);
        const bool chosen = i == m_selected;
        if (chosen) {
            paintShadow(painter, r, Radius::control, ShadowToken::sm, dark);
            QPainterPath chip;
            chip.addRoundedRect(r, Radius::control, Radius::control);
            painter.fillPath(chip, Palette::surface.resolve(dark));
        }
        const QFont font = segmentFont(chosen);
        painter.setFont(font);
        painter.setPen((chosen ? Palette::text : Palette::textMuted).resolve(dark));
        const QString text = QFontMetrics(font).elidedText(m_labels[i], Qt::ElideRight, maxTextWidth);
        painter.drawText(r, Qt::AlignCenter, text);
    }
    if (FocusRing::showsKeyboardFocus(this)) {
        painter.setPen(QPen(Palette::accent.resolve(dark), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), Radius::control,
                                Radius::control);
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
