#include "design/MenuKeys.h"

#include "design/FocusRing.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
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

bool MenuKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        if (auto* menu = qobject_cast<QMenu*>(watched))
            // After the popup is placed and shown: it clears its active item on the way.
            QMetaObject::invokeMethod(
                menu, [menu] { landOnFirst(menu); }, Qt::QueuedConnection);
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

#include "moc_MenuKeys.cpp"
