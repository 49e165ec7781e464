#include "design/FocusInView.h"

#include "design/FocusRing.h"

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
    // Only keys bring a control into view: a landing or code giving the keys back after a click (which
    // give them "by Tab" too) leave the reader where they read.
    if (!FocusRing::byKeyboard(static_cast<QFocusEvent*>(event)->reason()))
        return false;
    auto* control = static_cast<QWidget*>(watched);
    // Once the layouts in hand have run: a control built a moment ago stands at the top of its page until
    // then, and bringing that place into view would scroll the reader away.
    QTimer::singleShot(0, control, [control = QPointer<QWidget>(control)] {
        if (control && control->hasFocus())
            bringIntoView(control);
    });
    return false;
}

} // namespace nolvar
