#pragma once

#include <QPoint>

class QAction;
class QMenu;
class QWidget;

namespace nolvar {

// A menu run in a loop of its own (QMenu::exec) for a widget that may go while it is open, as a view built
// again when a reply lands does: the menu is the widget's child on the heap, so it goes with the widget and
// the loop then ends with no action picked, where a menu on the stack would be freed by the widget first and
// by the stack again.
namespace OwnedMenu {

// A new menu of `owner`, for exec().
QMenu* make(QWidget* owner);
// Runs `menu` at `at` (global) and deletes it; the action picked, or null when none was or the menu went with
// its owner meanwhile (nothing of the owner is left to act on then). The action only tells which was picked:
// it is gone with its menu.
QAction* exec(QMenu* menu, const QPoint& at);

} // namespace OwnedMenu

} // namespace nolvar
