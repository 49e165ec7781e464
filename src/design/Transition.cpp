#include "design/Transition.h"

#include <QWidget>

namespace nolvar {

Transition::Transition(QWidget* owner, int durationMs, const QEasingCurve& curve)
    : QObject(owner), m_owner(owner) {
    m_animation.setDuration(durationMs);
    m_animation.setEasingCurve(curve);
    // The animation always runs from 0 to 1, mapped onto each move: changing the ends of an animation that
    // has run reports the new end at once, which would jump the value there before the move starts.
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_value = m_from + (m_target - m_from) * v.toDouble();
        if (m_owner)
            m_owner->update();
        emit valueChanged(m_value);
    });
}

void Transition::setTarget(double target, bool animate) {
    if (target == m_target && (m_animation.state() == QAbstractAnimation::Running || m_value == target))
        return;
    m_target = target;
    m_animation.stop();
    if (!animate || m_value == target) {
        m_value = target;
        if (m_owner)
            m_owner->update();
        emit valueChanged(m_value);
        return;
    }
    m_from = m_value;
    m_animation.start();
}

} // namespace nolvar

#include "moc_Transition.cpp"
