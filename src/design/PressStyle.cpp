/*
 * Follows a button's pressed and released signals with a transition towards 1 or 0; a press that
 * finds the button disabled heads for 0 instead.
 */
#include "design/PressStyle.h"

#include "design/StrayPress.h"

#include <QAbstractButton>

namespace nolvar {

PressStyle::PressStyle(QAbstractButton* button) : QObject(button), m_pressed(button) {
    connect(button, &QAbstractButton::pressed, this,
            [this, button] { m_pressed.setTarget(button->isEnabled() ? 1.0 : 0.0); });
    connect(button, &QAbstractButton::released, this, [this] { m_pressed.setTarget(0.0); });
    new StrayPress(button);
}

} // namespace nolvar

#include "moc_PressStyle.cpp"
