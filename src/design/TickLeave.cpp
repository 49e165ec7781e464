/*
 * Runs one clock over the wait and the fade together, turns its value into an opacity and a shift,
 * and puts these on the row through a graphics effect.
 */
#include "design/TickLeave.h"

#include "design/Appearance.h"
#include "design/Ease.h"
#include "design/Rise.h"

#include <QWidget>

namespace nolvar {

TickLeave::TickLeave(QWidget* row, bool on) : QObject(row), m_row(row), m_on(on) {
    m_clock.setStartValue(0.0);
    // The animated value is the elapsed time in milliseconds, 0 to 800.
    m_clock.setEndValue(double(delayMs + durationMs));
    m_clock.setDuration(delayMs + durationMs);
    connect(&m_clock, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { apply(stateAt(v.toDouble(), m_still)); });
}

TickLeave::State TickLeave::stateAt(double ms, bool still) {
    // The clamp holds progress at 0 through the wait; at 650 ms it is 150 / 300 = 0.5 before
    // easing.
    const double p = easeIn().valueForProgress(std::clamp((ms - delayMs) / durationMs, 0.0, 1.0));
    return {1 - p, still ? 0.0 : distance * p};
}

bool TickLeave::isGone() const {
    return m_state.opacity <= 0;
}

void TickLeave::setOn(bool on) {
    if (on == m_on)
        return;
    m_on = on;
    // Stopped before the row is restored, so no later tick fades it again.
    m_clock.stop();
    if (on) {
        m_still = Appearance::shared().reducedMotion();
        m_clock.start();
    } else {
        apply({1, 0});
    }
}

void TickLeave::apply(const State& state) {
    m_state = state;
    if (state == State{1, 0}) {
        // Qt deletes the old effect here, so a row at rest is painted without one.
        m_row->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<RiseEffect*>(m_row->graphicsEffect());
    if (!effect) {
        effect = new RiseEffect;
        m_row->setGraphicsEffect(effect);
    }
    effect->setState(state.opacity, 0, state.shift);
}

} // namespace nolvar

#include "moc_TickLeave.cpp"
