#pragma once

#include <QHash>
#include <QString>

class QObject;
class QWidget;

namespace nolvar {

// The editable text fields under a widget, as they read at one moment: kept when a dialog opens, so that a
// stray click beside it does not throw away what was typed since.
class TypedInput {
public:
    TypedInput() = default;
    explicit TypedInput(const QWidget* root);

    // Whether a field under `root` now reads otherwise than when this was taken (a field added since
    // counts when it holds text).
    bool heldIn(const QWidget* root) const;

private:
    QHash<const QObject*, QString> m_texts;
};

} // namespace nolvar
