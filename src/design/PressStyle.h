#pragma once

#include "design/Transition.h"

#include <QObject>

class QAbstractButton;

namespace nolvar {

// The minimal press feedback of buttons that draw their own look: opacity 0.7 while pressed, 1 otherwise,
// eased over 0.15 s. Attach it to a button and multiply the painter's opacity by opacity(). The button
// also drops a double click's second press when the first went elsewhere (StrayPress).
class PressStyle : public QObject {
    Q_OBJECT
public:
    explicit PressStyle(QAbstractButton* button);

    double opacity() const { return 1.0 - 0.3 * m_pressed.value(); }
    double pressProgress() const { return m_pressed.value(); }

private:
    Transition m_pressed;
};

} // namespace nolvar
