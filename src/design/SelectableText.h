#pragma once

#include <QString>

#include <functional>

class QKeyEvent;
class QPoint;
class QWidget;

namespace nolvar {

// What widgets of selectable, read-only text share: how assistive technologies read them, and the copy
// and select-all keys and menu.
namespace SelectableText {

// Sets `widget` up as selectable text that wraps: its height follows its width, a click focuses it (for
// the copy keys) and the pointer is a text beam. Assistive technologies read widgets of `className` as
// static text named by `name`, asked for when they want it: setting the name on every change of a
// streamed text would announce each change.
void prepare(QWidget* widget, const QString& className, std::function<QString(const QWidget*)> name);

// Copies `selected` on the copy key, or selects all on the select-all key; false for any other key.
bool takeKey(QKeyEvent* event, const QString& selected, const std::function<void()>& selectAll);

// The context menu at `global`: "Copy" (only with a selection) and "Select All".
void showMenu(QWidget* owner, const QPoint& global, const QString& selected,
              const std::function<void()>& selectAll);

} // namespace SelectableText

} // namespace nolvar
