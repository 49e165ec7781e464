#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

namespace nolvar {

// A button read as one of a set that picks what shows (a page tab, a place): selected while its choice is the
// one shown and never checked, since it switches nothing on; its press action clicks it.
class ChoiceAccessible : public QAccessibleWidget {
public:
    ChoiceAccessible(QAbstractButton* button, QAccessible::Role role);

    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;

protected:
    // Whether its choice is the one shown; while the button is checked, unless told otherwise.
    virtual bool isSelected() const;
    QAbstractButton* button() const;
};

} // namespace nolvar
