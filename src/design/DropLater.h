#pragma once

#include <QWidget>

namespace nolvar {

// Takes a view out of its layout at once and deletes it later: the press that replaced it may still be
// running inside it.
inline void dropLater(QWidget* view) {
    if (!view)
        return;
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
}

} // namespace nolvar
