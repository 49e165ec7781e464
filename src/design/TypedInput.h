#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

class QObject;
class QWidget;

namespace nolvar {

// What the user has put into the controls under a widget since a moment: kept when a dialog opens, so
// that a stray click beside it does not throw away what was typed, picked or switched since. A text field
// counts when it reads otherwise than at that moment (a field added since when it holds text); any other
// control that declares its value (Qt's user property: a switch, a check box, a picked day, time or option,
// a list of guests) counts when it reads otherwise than before the user first worked it, so a value that
// arrives from a load does not count.
class TypedInput {
public:
    TypedInput() = default;
    explicit TypedInput(const QWidget* root);

    // A key or a press reached `receiver` under `root`: the controls it is part of keep their values from
    // before it.
    void touch(const QWidget* receiver, const QWidget* root);
    // Whether a control under `root` now reads otherwise.
    bool heldIn(const QWidget* root) const;

private:
    QHash<const QObject*, QString> m_texts;
    QHash<const QObject*, QVariant> m_values;
};

} // namespace nolvar
