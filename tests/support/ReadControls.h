#pragma once

// The controls of a window part as assistive technologies find them: every shown object of its accessible
// tree that can take the focus, with the name a screen reader would announce.

#include <QAccessible>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace nolvar::test {

struct ReadControl {
    QString name;
    QString what; // its role and, for a widget, its class: to tell which one in a failure
};

inline void collectControls(QAccessibleInterface* node, QList<ReadControl>& out, int depth = 0) {
    if (!node || !node->isValid() || depth > 40)
        return;
    const QAccessible::State state = node->state();
    if (state.invisible)
        return;
    if (state.focusable) {
        QString what = QString::number(int(node->role()), 16);
        if (node->object())
            what = QString::fromLatin1(node->object()->metaObject()->className()) +
                   QStringLiteral(" role 0x") + what;
        out.append({node->text(QAccessible::Name), what});
    }
    for (int i = 0; i < node->childCount(); ++i)
        collectControls(node->child(i), out, depth + 1);
}

// The focusable controls shown in `root`, its own included.
inline QList<ReadControl> readControls(QWidget* root) {
    QList<ReadControl> out;
    collectControls(QAccessible::queryAccessibleInterface(root), out);
    return out;
}

// The controls of `root` a screen reader would announce without a name, one line each.
inline QStringList unnamedControls(QWidget* root) {
    QStringList out;
    for (const ReadControl& control : readControls(root))
        if (control.name.trimmed().isEmpty())
            out.append(control.what);
    return out;
}

} // namespace nolvar::test
