/*
 * A filter on the application catches tooltip changes of widgets and, while accessibility is
 * active, reports a changed description for those with none of their own.
 */
#include "design/TipDescription.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace nolvar {

TipDescription::TipDescription(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

void TipDescription::install() {
    // Built on the first call only, which needs the application object to exist already.
    static TipDescription* watch = new TipDescription(QCoreApplication::instance());
    (void)watch;
}

bool TipDescription::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTipChange || !watched->isWidgetType() || !QAccessible::isActive())
        return false;
    // One with a description of its own is not read by its tooltip.
    if (const auto* widget = static_cast<QWidget*>(watched); widget->accessibleDescription().isEmpty()) {
        QAccessibleEvent described(watched, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
    // The event goes on, so the widget still handles it.
    return false;
}

} // namespace nolvar

#include "moc_TipDescription.cpp"
