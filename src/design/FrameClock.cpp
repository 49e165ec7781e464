/*
 * Drives a widget's repaints from a 16 ms timer that follow() starts or stops from the current
 * visibility and motion setting.
 */
#include "design/FrameClock.h"

#include "design/Appearance.h"

#include <QWidget>

namespace nolvar {

FrameClock::FrameClock(QWidget* widget) : m_widget(widget) {
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, widget, qOverload<>(&QWidget::update));
    // With m_timer as context, the connection ends with the clock, so the captured `this` cannot
    // dangle.
    QObject::connect(&Appearance::shared(), &Appearance::reducedMotionChanged, &m_timer,
                     [this] { follow(); });
}

void FrameClock::follow() {
    if (m_widget->isVisible() && !Appearance::shared().reducedMotion())
        m_timer.start();
    else
        m_timer.stop();
    m_widget->update();
}

} // namespace nolvar
