#pragma once

#include "design/MenuAnchor.h"

#include <QAccessibleWidget>

class QAbstractButton;

namespace nolvar {

// What assistive technologies read of the app's own buttons: a push button named by its accessible name, else
// its text, with its press action and its shortcut. While it keeps the keys, busy with the user's press, it
// reads as focused: no widget has them then, which Qt's own interface cannot say. A menu it opened
// (MenuAnchor::popup) is its last child while it is open.
class ButtonAccessible : public HoldsPopup<QAccessibleWidget> {
public:
    explicit ButtonAccessible(QAbstractButton* button);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

protected:
    QAbstractButton* button() const;
};

} // namespace nolvar
