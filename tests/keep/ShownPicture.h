#pragma once

#include "keep/KeepDock.h"

#include <QLabel>
#include <QSize>

// The picture the keep card's face shows: the one visible label that holds a pixmap.
inline QSize shownPicture(const nolvar::KeepDock& dock) {
    QSize found;
    for (const QLabel* label : dock.findChildren<QLabel*>())
        if (label->isVisible() && !label->pixmap().isNull())
            found = label->size();
    return found;
}
