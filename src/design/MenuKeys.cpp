#include "design/MenuKeys.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace nolvar {

MenuKeys::MenuKeys(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

void MenuKeys::install() {
    static MenuKeys* keys = new MenuKeys(QCoreApplication::instance());
    (void)keys;
}

bool MenuKeys::eventFilter(QObject* watched, QEvent* event) {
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
