#pragma once

#include <QAccessible>

class QWidget;

namespace nolvar {

// Gives a plain container the role assistive technologies read it as (a page tab list around tab links,
// a dialog), where its class says nothing. Call it when the widget is made, before it is shown; called again,
// the new role holds from then on.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

// Makes `widget` a notification until it first hides: a reader hears it as it shows (an outcome that
// settles in place), and not again when its page shows again later; from then on it reads as `after`, a
// new object to readers, which keep the role they read of the old one.
void tellOnce(QWidget* widget, QAccessible::Role after = QAccessible::StaticText);

} // namespace nolvar
