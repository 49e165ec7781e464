/*
 * Presents a button to assistive tools as a selectable choice: state() swaps the checked flags for
 * the selected one, which isSelected() supplies and a subclass may override, and doAction() turns
 * the press action into a click.
 */
#include "design/ChoiceAccessible.h"

#include <QAbstractButton>

namespace nolvar {

ChoiceAccessible::ChoiceAccessible(QAbstractButton* button, QAccessible::Role role)
    : QAccessibleWidget(button, role) {}

QAccessible::State ChoiceAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = false;
    state.checked = false;
    state.selectable = true;
    state.selected = isSelected();
    return state;
}

QStringList ChoiceAccessible::actionNames() const {
    return {pressAction()};
}

void ChoiceAccessible::doAction(const QString& name) {
    if (name == pressAction() && button()->isEnabled())
        button()->click();
}

bool ChoiceAccessible::isSelected() const {
    return button()->isChecked();
}

QAbstractButton* ChoiceAccessible::button() const {
    // The constructor takes only a QAbstractButton, which is what the cast relies on.
    return static_cast<QAbstractButton*>(widget());
}

} // namespace nolvar
