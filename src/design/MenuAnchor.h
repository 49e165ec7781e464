#pragma once

#include <QAccessible>
#include <QPoint>

class QMenu;
class QWidget;

namespace nolvar {

// A button that opens one of the app's own popup menus (the workspace switcher, the account row, a select's
// choices, a "More" or "Add" button). Qt leaves such a menu out of the accessibility tree, which reaches
// popups only through a menu bar; here, while it is open, the menu is the button's last child, so a screen
// reader walking the tree finds it and its items, and the button says that it is expanded. Every menu opened
// from a button opens through popup(); the app's own buttons (MButton, IconButton) read this way by their own
// interface, other buttons by make().
struct MenuAnchor {
    // Gives `button` its accessible look (`role`, its name, pressing clicks it); call it in the button's
    // constructor, before anything names the button.
    static void make(QWidget* button, QAccessible::Role role = QAccessible::Button);
    // Opens `menu` at `at` (global) as the button's child in the tree until it closes.
    static void popup(QWidget* button, QMenu* menu, const QPoint& at);
    // Makes `popup`, a list of choices the control shows itself (a time list's popover), the child of
    // `button` in the tree while it is shown, as popup() does for a menu.
    static void anchor(QWidget* button, QWidget* popup);
    // The menu open now from `button`; null when none.
    static QMenu* openMenu(const QWidget* button);
    // The menu or list open now from `button`; null when none.
    static QWidget* openPopup(const QWidget* button);

    // For a button's own accessible interface: whether `button` opens menus; its state with the popup it
    // opens, expanded while it is open; and its children, the open menu last after `own` of its own.
    static bool opensMenu(const QWidget* button);
    static void addState(const QWidget* button, QAccessible::State& state);
    static int childCount(const QWidget* button, int own);
    static QAccessibleInterface* child(const QWidget* button, int own, int index);
    static int indexOfChild(const QWidget* button, int own, const QAccessibleInterface* child);
};

} // namespace nolvar
