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
// interface, other buttons by make(). Any other menu (a context menu of a right click, the Menu key or
// Shift+F10, a text field's own) is anchored as it shows by adopt(): its tree holds it while it is open.
struct MenuAnchor {
    // Reads the app's own plain widgets so that a menu opened from one is its child in the tree; once, before
    // any is read.
    static void install();
    // Gives `button` its accessible look (`role`, its name, pressing clicks it); call it in the button's
    // constructor, before anything names the button.
    static void make(QWidget* button, QAccessible::Role role = QAccessible::Button);
    // Opens `menu` at `at` (global) as the button's child in the tree until it closes.
    static void popup(QWidget* button, QMenu* menu, const QPoint& at);
    // Makes `popup`, a list of choices the control shows itself (a time list's popover), the child of
    // `button` in the tree while it is shown, as popup() does for a menu.
    static void anchor(QWidget* button, QWidget* popup);
    // A menu shown that no button opened goes into the tree of the widget it was opened from, or of the
    // nearest one above it whose tree can hold it; a submenu stays in its menu's tree.
    static void adopt(QMenu* menu);
    // The menu open now from `button`; null when none.
    static QMenu* openMenu(const QWidget* button);
    // The menu or list open now from `button`; null when none.
    static QWidget* openPopup(const QWidget* button);

    // For a button's own accessible interface: whether `button` opens menus; its state with the popup it
    // opens, expanded while it is open; and its children, the open menu last after `own` of its own. Any
    // interface that can be a context menu's place in the tree lists its children this way too.
    static bool opensMenu(const QWidget* button);
    static void addState(const QWidget* button, QAccessible::State& state);
    static int childCount(const QWidget* button, int own);
    static QAccessibleInterface* child(const QWidget* button, int own, int index);
    static int indexOfChild(const QWidget* button, int own, const QAccessibleInterface* child);

private:
    // `holder`'s tree holds `popup` until it hides.
    static void hold(QWidget* holder, QWidget* popup);
};

// A widget's accessible interface (`Base`, a QAccessibleWidget) whose children are its own, then the popup
// opened from the widget while it is open.
template <typename Base> class HoldsPopup : public Base {
public:
    using Base::Base;

    int childCount() const override { return MenuAnchor::childCount(this->widget(), Base::childCount()); }
    QAccessibleInterface* child(int index) const override {
        const int own = Base::childCount();
        return index < own ? Base::child(index) : MenuAnchor::child(this->widget(), own, index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const int index = MenuAnchor::indexOfChild(this->widget(), Base::childCount(), child);
        return index >= 0 ? index : Base::indexOfChild(child);
    }
};

} // namespace nolvar
