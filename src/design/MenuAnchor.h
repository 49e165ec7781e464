#pragma once

#include <QAccessible>
#include <QPoint>

class QMenu;
class QWidget;

namespace nolvar {

// A button that opens one of the app's own popup menus (the workspace switcher, the account row, a select's
// choices). Qt leaves such a menu out of the accessibility tree, which reaches popups only through a menu
// bar; here, while it is open, the menu is the button's last child, so a screen reader walking the tree
// finds it and its items, and the button says that it is expanded.
struct MenuAnchor {
    // Gives `button` its accessible look (`role`, its name, pressing clicks it); call it in the button's
    // constructor, before anything names the button.
    static void make(QWidget* button, QAccessible::Role role = QAccessible::Button);
    // Opens `menu` at `at` (global) as the button's child in the tree until it closes.
    static void popup(QWidget* button, QMenu* menu, const QPoint& at);
    // The menu open now from `button`; null when none.
    static QMenu* openMenu(const QWidget* button);
};

} // namespace nolvar
