/*
 * Watches the menu through a QPointer across its nested loop, so one destroyed meanwhile is not
 * deleted twice.
 */
#include "design/OwnedMenu.h"

#include <QMenu>
#include <QPointer>

namespace nolvar {

QMenu* OwnedMenu::make(QWidget* owner) {
    return new QMenu(owner);
}

QAction* OwnedMenu::exec(QMenu* menu, const QPoint& at) {
    const QPointer<QMenu> held(menu);
    QAction* picked = menu->exec(at);
    if (!held)
        return nullptr;
    delete held.data();
    return picked;
}

} // namespace nolvar
