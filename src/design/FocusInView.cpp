#include "design/FocusInView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

namespace nolvar {

namespace {

// Room kept around the control for its ring.
constexpr int ringMargin = 8;

void bringIntoView(QWidget* control) {
    for (QWidget* up = control->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (area && area->widget() && area->widget()->isAncestorOf(control))
            area->ensureWidgetVisible(control, ringMargin, ringMargin);
    }
}

} // namespace

FocusInView::FocusInView(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

void FocusInView::install() {
    static FocusInView* view = new FocusInView(QCoreApplication::instance());
    (void)view;
}

bool FocusInView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusIn || !watched->isWidgetType())
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::MouseFocusReason || reason == Qt::ActiveWindowFocusReason ||
        reason == Qt::PopupFocusReason)
        return false;
    auto* control = static_cast<QWidget*>(watched);
    bringIntoView(control);
    // A control built a moment ago has its place once the layouts in hand have run.
    QTimer::singleShot(0, control, [control = QPointer<QWidget>(control)] {
        if (control && control->hasFocus())
            bringIntoView(control);
    });
    return false;
}

} // namespace nolvar
