/*
 * Draws a check icon from a single clock: the first show starts it, each tick stores the elapsed
 * milliseconds and asks for a repaint, and painting turns them into opacity and scale through
 * stateAt.
 */
#include "design/TickMark.h"

#include "design/Appearance.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Motion.h"

#include <QPainter>

namespace nolvar {

TickMark::TickMark(int size, QWidget* parent) : QWidget(parent), m_size(size) {
    setFixedSize(size, size);
    m_clock.setStartValue(0.0);
    // The value runs evenly from 0 to 500 in 500 ms, so it is the elapsed time itself; easing
    // comes later, in stateAt.
    m_clock.setEndValue(double(durationMs));
    m_clock.setDuration(durationMs);
    connect(&m_clock, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_elapsed = v.toDouble();
        update();
    });
}

// With p at 0.5 the scale is 0.8 + 0.2 * 0.5 = 0.9.
TickMark::State TickMark::stateAt(double ms, bool still) {
    const double p = easeOut().valueForProgress(std::clamp(ms / durationMs, 0.0, 1.0));
    return {p, still ? 1.0 : 0.8 + 0.2 * p};
}

void TickMark::showEvent(QShowEvent*) {
    if (m_appeared)
        return; // plays once
    m_appeared = true;
    m_still = Appearance::shared().reducedMotion();
    m_clock.start();
}

void TickMark::paintEvent(QPaintEvent*) {
    const State state = stateAt(m_elapsed, m_still);
    QPainter p(this);
    p.setOpacity(state.opacity);
    const QPointF centre = QRectF(rect()).center();
    p.translate(centre);
    p.scale(state.scale, state.scale);
    p.translate(-centre);
    paintIcon(p, Lucide::named(u"circle-check"), QRectF(0, 0, m_size, m_size), iconWeight,
              Palette::success.on(this));
}

} // namespace nolvar

#include "moc_TickMark.cpp"
