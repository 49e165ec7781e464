/*
 * Draws a row of text segments with at most one chosen, and turns clicks and arrow keys into a new
 * choice. Input goes through choose, which leaves the state change and the signals to setSelected
 * and then starts the easing. Painting blends between the previous and the current choice by the
 * progress of that move. Drawing, hit testing and the size hint share the same segment widths, so
 * they agree.
 */
#include "design/Segmented.h"

#include "design/Appearance.h"
#include "design/ColorMix.h"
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
    : QWidget(parent), m_labels(labels), m_selected(selected), m_move(this), m_press(this) {
    DrawnTabList::install();
    // The move starts out finished, so the first paint shows the initial choice at rest.
    m_move.setTarget(1, false);
    // Focus comes by Tab only; a click chooses without taking the keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// Fills texts and values in step, so one index serves both lists. The choice is set directly,
// without signals; with duplicate values the first match wins.
Segmented::Segmented(const QList<SegmentOption>& options, const QString& value, QWidget* parent)
    : Segmented(QStringList(), -1, parent) {
    for (const SegmentOption& option : options) {
        m_labels.append(option.text);
        m_values.append(option.value);
    }
    m_selected = int(m_values.indexOf(value));
}

// Changes the choice at once, without easing. It refuses -1: only setValue can clear the choice.
void Segmented::setSelected(int index) {
    if (index < 0 || index >= m_labels.size() || index == m_selected)
        return;
    m_previous = m_selected;
    m_selected = index;
    m_move.setTarget(1, false);
    update();
    DrawnTabList::tellChosen(this, m_previous);
    DrawnTabList::tellChosen(this, index);
    emit selectedChanged(index);
    // Made over plain labels there are no values, and only the index is reported.
    if (index < m_values.size())
        emit valueChanged(m_values[index]);
}

void Segmented::choose(int index) {
    // The same test as in setSelected, needed here too: without it, a click on the chosen segment
    // would replay the last slide. It also drops the -1 of a click outside the segments.
    if (index < 0 || index >= m_labels.size() || index == m_selected)
        return;
    // Comes first because it records the previous choice and ends any running move. Slots
    // connected to the signals therefore run before the easing starts.
    setSelected(index);
    // The pill starts where the old choice stood and eases over to the new one.
    m_move.setTarget(0, false);
    m_move.setTarget(1, !Appearance::shared().reducedMotion());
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
    // No option has this value: the choice is cleared without emitting a signal. With no previous
    // choice left, the next one fades in instead of sliding.
    const int was = m_selected;
    m_selected = -1;
    m_previous = -1;
    m_move.setTarget(1, false);
    update();
    DrawnTabList::tellChosen(this, was);
}

int Segmented::segmentWidth(int index) const {
    // Measured in the chosen weight, so a segment keeps its width when it is chosen.
    const int text = QFontMetrics(segmentFont(true)).horizontalAdvance(m_labels[index]);
    // The 24 leaves 12 on either side of the centred text: a text 50 wide gives 74, one of 200 is
    // cut to 160 and gives 184.
    return std::min(text, maxTextWidth) + 24;
}

QRect Segmented::segmentRect(int index) const {
    int x = inset;
    for (int i = 0; i < index; ++i)
        x += segmentWidth(i);
    return {x, inset, segmentWidth(index), height - 2 * inset};
}

int Segmented::segmentAt(const QPoint& point) const {
    for (int i = 0; i < m_labels.size(); ++i)
        if (segmentRect(i).contains(point))
            return i;
    // The point lies on the margin around the segments or outside them.
    return -1;
}

double Segmented::segmentOpacity(int index) const {
    // The test for a negative index matters because m_pressed is -1 while nothing is pressed.
    // Fully pressed, the opacity is 0.7.
    return index >= 0 && index == m_pressed ? 1.0 - 0.3 * m_press.value() : 1.0;
}

// The two segments of a move share one whole: at progress 0.25 the new one is at 0.25 and the old
// at 0.75. The rest are at 0.
double Segmented::chosenness(int index) const {
    const double progress = m_move.value();
    double amount = 0;
    if (index == m_selected)
        amount += progress;
    if (index == m_previous)
        amount += 1 - progress;
    return std::clamp(amount, 0.0, 1.0);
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
    const double progress = m_move.value();
    if (m_selected >= 0) {
        // The pill slides from the old choice, or fades in where there was none.
        QRectF pill = segmentRect(m_selected);
        double opacity = 1;
        if (m_previous >= 0) {
            const QRectF from = segmentRect(m_previous);
            // Position and size both ease, since segments differ in width. Halfway from x 4 to x
            // 104 the pill stands at 54.
            pill = QRectF(from.topLeft() + (pill.topLeft() - from.topLeft()) * progress,
                          from.size() + (pill.size() - from.size()) * progress);
        } else {
            opacity = progress;
        }
        painter.setOpacity(opacity * segmentOpacity(m_selected));
        paintShadow(painter, pill, Radius::control, ShadowToken::sm, dark);
        QPainterPath chip;
        chip.addRoundedRect(pill, Radius::control, Radius::control);
        painter.fillPath(chip, Palette::surface.resolve(dark));
    }
    const QColor muted = Palette::textMuted.resolve(dark);
    const QColor strong = Palette::text.resolve(dark);
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRectF r = segmentRect(i);
        const double chosen = chosenness(i);
        painter.setPen(mixPerceptual(muted, strong, chosen));
        // The weight cannot ease: the two weights cross-fade.
        for (const bool bold : {false, true}) {
            const double share = bold ? chosen : 1 - chosen;
            // At rest each text is drawn once, in a single weight.
            if (share <= 0)
                continue;
            const QFont font = segmentFont(bold);
            painter.setOpacity(share * segmentOpacity(i));
            painter.setFont(font);
            painter.drawText(r, Qt::AlignCenter,
                             QFontMetrics(font).elidedText(m_labels[i], Qt::ElideRight, maxTextWidth));
        }
    }
    // The painter keeps the last text's opacity, which would otherwise dim the focus ring.
    painter.setOpacity(1);
    if (FocusRing::showsKeyboardFocus(this)) {
        painter.setPen(QPen(Palette::accent.resolve(dark), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Moved in by half the pen's width, so the stroke stays inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), Radius::control,
                                Radius::control);
    }
}

// Pressing only dims the segment; the choice waits for the release.
void Segmented::mousePressEvent(QMouseEvent* event) {
    m_pressed = segmentAt(event->position().toPoint());
    if (m_pressed >= 0)
        m_press.setTarget(1);
}

void Segmented::mouseReleaseEvent(QMouseEvent* event) {
    // m_pressed is left as it is, so the dimming can fade out on the segment that was pressed.
    m_press.setTarget(0);
    // The segment under the release counts, even when the press began on another.
    choose(segmentAt(event->position().toPoint()));
}

// Steps past either end are ignored by choose. With nothing chosen, Right picks the first segment
// and Left does nothing. Other keys go to the base class.
void Segmented::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left)
        choose(m_selected - 1);
    else if (event->key() == Qt::Key_Right)
        choose(m_selected + 1);
    else
        QWidget::keyPressEvent(event);
}

void Segmented::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    DrawnTabList::tellFocused(this);
}

} // namespace nolvar

#include "moc_Segmented.cpp"
