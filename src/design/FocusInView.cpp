#include "design/FocusInView.h"

#include "design/FocusRing.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <optional>

namespace nolvar {

namespace {

// Room kept around the control for its ring.
constexpr int ringMargin = 8;

// The part of `control` that has the keys (a list's row), in its coordinates; none when all of it has them.
std::optional<QRect> focusedPart(QWidget* control) {
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(control);
    QAccessibleInterface* part = read ? read->focusChild() : nullptr;
    if (!part || part == read || !part->isValid() || part->object() == control)
        return std::nullopt;
    const QRect onScreen = part->rect();
    if (onScreen.isEmpty())
        return std::nullopt;
    return QRect(control->mapFromGlobal(onScreen.topLeft()), onScreen.size());
}

void bringIntoView(QWidget* control) {
    // A tall list's row, not the list, is where the ring is.
    const std::optional<QRect> part = focusedPart(control);
    for (QWidget* up = control->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(control))
            continue;
        if (!part) {
            area->ensureWidgetVisible(control, ringMargin, ringMargin);
            continue;
        }
        // Measured in each area anew: the inner one's scroll moved it.
        const QRect in(control->mapTo(area->widget(), part->topLeft()), part->size());
        area->ensureVisible(in.center().x(), in.center().y(), in.width() / 2 + ringMargin,
                            in.height() / 2 + ringMargin);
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

#include "moc_FocusInView.cpp"
