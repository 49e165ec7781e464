/*
 * Stores the switch as a dynamic property and finds it by walking up the parents.
 */
#include "design/Compact.h"

#include <QVariant>
#include <QWidget>

namespace nolvar {

namespace {
const char* const compactProperty = "nolvarCompact";
}

void setCompact(QWidget* widget, bool compact) {
    widget->setProperty(compactProperty, compact);
}

bool isCompact(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(compactProperty);
        // A stored false ends the walk too, so a child can opt out of a compact parent.
        if (value.isValid())
            return value.toBool();
    }
    return false;
}

} // namespace nolvar
