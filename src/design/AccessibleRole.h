#pragma once

#include <QAccessible>

class QWidget;

namespace nolvar {

// Gives a plain container the role assistive technologies read it as (a page tab list around tab links,
// a dialog), where its class says nothing. Call it when the widget is made, before it is shown.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

} // namespace nolvar
