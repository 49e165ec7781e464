#include "design/MenuKeys.h"

#include "design/FocusRing.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace nolvar {

MenuKeys::MenuKeys(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

void MenuKeys::install() {
    static MenuKeys* keys = new MenuKeys(QCoreApplication::instance());
    (void)keys;
}

void MenuKeys::landOnFirst(QMenu* menu) {
    // A submenu opened by the keys already has its first item; the pointer takes the one it is over.
    const QList<QObject*> holders = menu->menuAction()->associatedObjects();
    const bool submenu = std::any_of(holders.begin(), holders.end(),
                                     [](QObject* holder) { return qobject_cast<QMenu*>(holder); });
    if (submenu || !menu->isVisible() || menu->activeAction() || !FocusRing::keyLast())
        return;
    QList<QAction*> items;
    for (QAction* action : menu->actions())
        if (action->isVisible() && action->isEnabled() && !action->isSeparator())
            items.append(action);
    if (items.isEmpty())
        return;
    const bool choices =
        std::all_of(items.begin(), items.end(), [](const QAction* action) { return action->isCheckable(); });
    const auto chosen =
        std::find_if(items.begin(), items.end(), [](const QAction* action) { return action->isChecked(); });
    menu->setActiveAction(choices && chosen != items.end() ? *chosen : items.first());
}

void MenuKeys::tellKeysBack(QWidget* control) {
    if (!control || QApplication::focusWidget() != control || !QAccessible::isActive())
        return;
    QAccessibleEvent focus(control, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

bool MenuKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            // A menu keeps no keys of its own: the control that has them keeps them while it is open.
            if (QWidget* focus = QApplication::focusWidget();
                focus && focus->window()->windowType() != Qt::Popup)
                m_keptBy = focus;
            // After the popup is placed and shown: it clears its active item on the way.
            QMetaObject::invokeMethod(
                menu, [menu] { landOnFirst(menu); }, Qt::QueuedConnection);
        }
        return false;
    }
    // The last popup closing hands the keys back to the control that kept them as a focus-in event alone,
    // while a reader last heard the menu's item.
    if (event->type() == QEvent::FocusIn && watched == m_keptBy &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) {
        QMetaObject::invokeMethod(
            this, [control = m_keptBy] { tellKeysBack(control); }, Qt::QueuedConnection);
        m_keptBy = nullptr;
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    QKeyEvent menuKey(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier, QString(), key->isAutoRepeat());
    QCoreApplication::sendEvent(widget, &menuKey);
    if (menuKey.isAccepted())
        return true;
    // As the window system hands the Menu key on: to the window, which gives it to its focus.
    if (QWindow* window = widget->window()->windowHandle()) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos(), Qt::NoModifier);
        QCoreApplication::sendEvent(window, &menu);
    }
    return true;
}

} // namespace nolvar
