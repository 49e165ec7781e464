#include "design/PressBusy.h"

#include "design/KeysLanding.h"
#include "design/MButton.h"

#include <QApplication>

namespace nolvar {

namespace {

const char* const busyProperty = "nolvarPressBusy";
// Set on a control this disabled, which it enables again.
const char* const disabledProperty = "nolvarPressBusyDisabled";

} // namespace

QCoro::Task<> PressBusy::during(QWidget* control, QCoro::Task<> request) {
    QPointer<QWidget> held(control);
    const bool runs = !request.isReady();
    if (runs)
        set(held, true);
    co_await std::move(request);
    if (runs)
        set(held, false);
}

void PressBusy::set(QWidget* control, bool busy) {
    if (!control || isBusy(control) == busy)
        return;
    control->setProperty(busyProperty, busy);
    if (busy) {
        // Return in a field started it: the keys follow the press to the control.
        QWidget* by = KeysLanding::lastPressed();
        if (by && by != control && !control->isAncestorOf(by) && by->hasFocus() && control->isVisible() &&
            control->isEnabled() && by->window() == control->window())
            control->setFocus(Qt::TabFocusReason);
    }
    if (auto* button = qobject_cast<MButton*>(control)) {
        button->setLoading(busy);
        return;
    }
    if (busy) {
        control->setProperty(disabledProperty, control->isEnabled());
        control->setEnabled(false);
    } else if (control->property(disabledProperty).toBool()) {
        control->setProperty(disabledProperty, false);
        control->setEnabled(true);
    }
}

bool PressBusy::isBusy(const QWidget* control) {
    return control && control->property(busyProperty).toBool();
}

} // namespace nolvar
