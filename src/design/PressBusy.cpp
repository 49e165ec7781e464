#include "design/PressBusy.h"

#include "client/API.h"
#include "design/IconButton.h"
#include "design/KeysLanding.h"
#include "design/MButton.h"

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <map>
#include <memory>

namespace nolvar {

namespace {

// How many requests hold the control busy.
const char* const busyProperty = "nolvarPressBusy";
// Set on a control this disabled, which it enables again.
const char* const disabledProperty = "nolvarPressBusyDisabled";
// A busy field's words as its last press sent them.
const char* const sentProperty = "nolvarPressBusySent";

bool isField(const QWidget* control) {
    return qobject_cast<const QLineEdit*>(control) != nullptr;
}

bool pressKey(const QEvent* event) {
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

// The control a press on `widget` presses, when it is one a change holds by itself: an action button
// (labelled, or an icon that is no toggle) or a one-line field, found from the part pressed up to the first
// control that takes the keys. A list, a page, a tick, a switch or a toggle is no such control: a second
// press of a switch asks for the other state, which is a change of its own (the same change asked for twice
// is not sent twice wherever it comes from). Nor is a row, a tab or a link: what it sets off by taking the
// user elsewhere (a save of what was left) is not its own.
QWidget* pressedControl(QWidget* widget) {
    for (QWidget* up = widget; up && !up->isWindow(); up = up->parentWidget()) {
        const auto* icon = qobject_cast<IconButton*>(up);
        if (qobject_cast<MButton*>(up) || (icon && !icon->isCheckable()) || isField(up))
            return up;
        if (up->focusPolicy() != Qt::NoFocus)
            return nullptr;
    }
    return nullptr;
}

// Sees every press before its control does: a press of a busy control (or of a part of one) is taken here
// and goes no further, neither to the control nor, as Qt passes what a disabled control leaves, to the page
// around it. Notes the control of any other press while it is handled.
class PressWatch : public QObject {
public:
    using QObject::QObject;

    QPointer<QWidget> pressing;
    // Which press that is, counted from the first.
    quint64 press = 0;

    // The press `at` of `control` is handled again until the event loop turns: a change its last change's
    // end sets off is its own.
    void resume(QWidget* control, quint64 at) {
        if (!control || pressing)
            return;
        pressing = control;
        press = at;
        QTimer::singleShot(0, this, [this, at] {
            if (press == at)
                pressing = nullptr;
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                           type == QEvent::MouseButtonDblClick;
        // A click reaches its window first: taken there, Qt neither gives the keys for it to the page around
        // a busy (disabled) button nor hands it on.
        if (auto* window = qobject_cast<QWindow*>(watched)) {
            QWidget* top = mouse ? widgetOf(window) : nullptr;
            return top && busyAt(top->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
        }
        if (!watched->isWidgetType())
            return false;
        auto* target = static_cast<QWidget*>(watched);
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            if (!pressKey(event))
                return false;
            // Typing goes on in a busy field: only its Return is held.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space && isField(pressedControl(target)))
                return false;
        } else if (!mouse) {
            return false;
        }
        if (busyAt(target) && !pressOfItsOwn(target, event))
            return true;
        // A button acts as it is let go: what a pointer's press does (the keys leaving a field, which saves
        // it) is no press of the control under it. Only the first delivery of a press counts: the same event
        // passed up to a parent is not another press.
        const auto* input = static_cast<const QInputEvent*>(event);
        if (type == QEvent::MouseButtonPress ||
            (event == m_seen && type == m_seenType && input->timestamp() == m_seenAt))
            return false;
        m_seen = event;
        m_seenType = type;
        m_seenAt = input->timestamp();
        pressing = pressedControl(target);
        if (pressing) {
            press = ++m_presses;
            // Over once the press has been handled: a change begun later is no longer this press's.
            QTimer::singleShot(0, this, [this, at = m_presses] {
                if (at == m_presses)
                    pressing = nullptr;
            });
        }
        return false;
    }

private:
    // A Return on a busy field whose words are no longer those its last press sent is a press of its own,
    // for the next thing typed (a task written while the last one is added): it is handled now, while what
    // the field is part of is there to read it (an add row's owner takes its words, which then hold nothing
    // a way out would ask about), and the change it begins goes out once the last press's have ended (the
    // client waits for them), even when the screen has gone meanwhile. Return on the words sent is that
    // press again, and does nothing.
    static bool pressOfItsOwn(QWidget* target, QEvent* event) {
        if (event->type() != QEvent::KeyPress || static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Space)
            return false;
        auto* field = qobject_cast<QLineEdit*>(pressedControl(target));
        return field && PressBusy::isBusy(field) && field->text() != field->property(sentProperty).toString();
    }

    static QWidget* widgetOf(const QWindow* window) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window)
                return top;
        return nullptr;
    }
    // Whether `widget` is a busy control or a part of one.
    static bool busyAt(QWidget* widget) {
        for (QWidget* up = widget; up && !up->isWindow(); up = up->parentWidget())
            if (PressBusy::isBusy(up))
                return true;
        return false;
    }

    // The press seen last, to know it again as Qt passes it up to a parent.
    const QEvent* m_seen = nullptr;
    QEvent::Type m_seenType = QEvent::None;
    quint64 m_seenAt = 0;
    quint64 m_presses = 0;
};

PressWatch* watch = nullptr;

// The presses of one control whose changes are under way, each with how many: a change of a later press
// waits while an earlier one has any. It outlives the control, with the changes that hold it.
class PressLine {
public:
    static std::shared_ptr<PressLine> of(QWidget* control) {
        static QHash<const QWidget*, std::shared_ptr<PressLine>> lines;
        std::shared_ptr<PressLine>& line = lines[control];
        if (!line) {
            line = std::make_shared<PressLine>();
            QObject::connect(control, &QObject::destroyed, watch, [control] { lines.remove(control); });
        }
        return line;
    }

    void begin(quint64 press) { ++m_holds[press]; }
    void end(quint64 press) {
        const auto holds = m_holds.find(press);
        if (holds != m_holds.end() && --holds->second == 0)
            m_holds.erase(holds);
    }
    bool waits(quint64 press) const { return !m_holds.empty() && m_holds.begin()->first < press; }

private:
    std::map<quint64, int> m_holds;
};

} // namespace

void PressBusy::install() {
    if (watch)
        return;
    watch = new PressWatch(qApp);
    qApp->installEventFilter(watch);
    CallScope::setPressWatch([]() -> CallScope::PressHold {
        QPointer<QWidget> control = pressing();
        if (!control)
            return {};
        const quint64 press = watch->press;
        std::shared_ptr<PressLine> line = PressLine::of(control);
        line->begin(press);
        set(control, true);
        // A field's words as its press sends them: a Return on them again is that press again.
        if (auto* field = qobject_cast<QLineEdit*>(control.data()))
            field->setProperty(sentProperty, field->text());
        return {[control, line, press] {
                    line->end(press);
                    set(control, false);
                    // What the change's reply sets off at once is still this press: a change made after
                    // another (a consent saved, then the share it was for) holds the control in turn, so
                    // no second press starts it again between the two.
                    watch->resume(control, press);
                },
                [line, press] { return line->waits(press); }};
    });
}

QWidget* PressBusy::pressing() {
    return watch ? watch->pressing.data() : nullptr;
}

bool PressBusy::handTo(QWidget* control) {
    if (isBusy(control))
        return false;
    if (watch && watch->pressing)
        watch->pressing = control;
    return true;
}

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
    if (!control)
        return;
    const int holds = control->property(busyProperty).toInt();
    const int now = std::max(0, holds + (busy ? 1 : -1));
    control->setProperty(busyProperty, now);
    if ((holds > 0) == (now > 0))
        return;
    if (busy) {
        // Return in a field started it: the keys follow the press to the control.
        QWidget* by = KeysLanding::lastPressed();
        if (by && by != control && !control->isAncestorOf(by) && by->hasFocus() && control->isVisible() &&
            control->isEnabled() && by->window() == control->window())
            control->setFocus(Qt::TabFocusReason);
    }
    // A reader hears it busy, and hears it again when it is done.
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.busy = true;
        QAccessibleStateChangeEvent event(control, changed);
        QAccessible::updateAccessibility(&event);
    }
    if (auto* button = qobject_cast<MButton*>(control)) {
        button->setLoading(busy);
        return;
    }
    // A field stays as it is: what is typed goes on, and a Return on new words is a press of its own.
    if (auto* field = qobject_cast<QLineEdit*>(control)) {
        if (busy)
            field->setProperty(sentProperty, field->text());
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
    return control && control->property(busyProperty).toInt() > 0;
}

} // namespace nolvar
