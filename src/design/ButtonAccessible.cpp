/*
 * Answers a screen reader's questions about one button from the button's live state, and passes on
 * to Qt's own widget interface what it does not handle. Names, state and actions are read anew at
 * each call, so nothing here needs updating when the button changes.
 */
#include "design/ButtonAccessible.h"

#include "design/KeysLanding.h"
#include "design/MenuAnchor.h"
#include "design/PressBusy.h"

#include <QAbstractButton>

namespace nolvar {

ButtonAccessible::ButtonAccessible(QAbstractButton* button) : HoldsPopup(button, QAccessible::Button) {}

// The cast holds because the constructor accepts only a QAbstractButton.
QAbstractButton* ButtonAccessible::button() const {
    return static_cast<QAbstractButton*>(widget());
}

QString ButtonAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
        // The text without its mnemonic marks ("&&" is a plain "&").
        const QString text = button()->text();
        QString shown;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // An ampersand is skipped and the character after it kept: "Save && E&xit" reads "Save
            // & Exit". A lone one at the end is dropped.
            if (text.at(i) == QLatin1Char('&') && ++i == text.size())
                break;
            shown.append(text.at(i));
        }
        return shown;
    }
    if (kind == QAccessible::Accelerator)
        return button()->shortcut().toString(QKeySequence::NativeText);
    return QAccessibleWidget::text(kind);
}

QAccessible::State ButtonAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (button()->isDown())
        state.pressed = true;
    if (KeysLanding::claimant() == widget())
        state.focused = true;
    // Waiting for what its press asked: heard as busy, not only as unavailable.
    if (PressBusy::isBusy(widget()))
        state.busy = true;
    MenuAnchor::addState(widget(), state);
    return state;
}

QStringList ButtonAccessible::actionNames() const {
    QStringList names;
    // A disabled button offers no press, though the inherited actions stay listed.
    if (widget()->isEnabled())
        names << pressAction();
    return names + QAccessibleWidget::actionNames();
}

void ButtonAccessible::doAction(const QString& name) {
    if (name != pressAction())
        return QAccessibleWidget::doAction(name);
    // Later, as a click: the reader's call returns before what the press sets off.
    if (widget()->isEnabled())
        button()->animateClick();
}

QStringList ButtonAccessible::keyBindingsForAction(const QString& name) const {
    // Only the press action has a key, and only if a shortcut is set; every other name gets an
    // empty list.
    if (name == pressAction() && !button()->shortcut().isEmpty())
        return {button()->shortcut().toString(QKeySequence::NativeText)};
    return {};
}

} // namespace nolvar
