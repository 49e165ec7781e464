#pragma once

#include <QWidget>

namespace nolvar {

// Hides a widget that should take no room, and shows it again only if it was hidden this way, so that a
// widget without a parent never opens as a window of its own.
inline void setPresent(QWidget* widget, bool present) {
    static const char* const absentProperty = "nolvarAbsent";
    if (!present) {
        // A widget not shown yet counts as hidden, but would appear with its parent: hide it explicitly.
        if (!widget->isHidden() || !widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            widget->hide();
            widget->setProperty(absentProperty, true);
        }
        return;
    }
    if (widget->property(absentProperty).toBool()) {
        widget->setProperty(absentProperty, false);
        widget->show();
    }
}

} // namespace nolvar
