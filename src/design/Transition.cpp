#include "design/Transition.h"

#include <QWidget>

namespace nolvar {

Transition::Transition(QWidget* owner, int durationMs, const QEasingCurve& curve)
    : QObject(owner), m_owner(owner) {
    m_animation.setDuration(durationMs);
    m_animation.setEasingCurve(curve);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_value = v.toDouble();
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
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(target);
    m_animation.start();
}

} // namespace nolvar
