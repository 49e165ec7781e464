#pragma once

#include "design/Motion.h"

#include <QObject>
#include <QVariantAnimation>

class QWidget;

namespace nolvar {

// A value from 0 to 1 that eases towards its target and repaints its owner on every step; used for the
// hover and press looks of painted controls, and for what fades or folds in and out with the quick ease.
class Transition : public QObject {
    Q_OBJECT
public:
    explicit Transition(QWidget* owner, int durationMs = quickMs, const QEasingCurve& curve = easeOut());

    double value() const { return m_value; }
    double target() const { return m_target; }
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }
    // Eases to `target` (or jumps there without animation).
    void setTarget(double target, bool animate = true);

signals:
    void valueChanged(double value);

private:
    QWidget* m_owner;
    QVariantAnimation m_animation;
    double m_value = 0;
    double m_target = 0;
    // Where the running move started.
    double m_from = 0;
};

} // namespace nolvar
