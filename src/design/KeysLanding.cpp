#include "design/KeysLanding.h"

#include "design/DialogHost.h"
#include "design/FocusRing.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <utility>

namespace nolvar {

namespace {

bool givingKeysBack = false;

QString nameOf(QWidget* widget) {
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(widget);
    return read ? read->text(QAccessible::Name) : QString();
}

QPoint centreIn(QWidget* widget, QWidget* window) {
    return widget->mapTo(window, widget->rect().center());
}

// Whether the keys can land on `widget`: a shown, enabled Tab stop of `window` that keeps its keys.
bool canLand(QWidget* widget, QWidget* window) {
    return widget->window() == window && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() &&
           widget->isVisible() && widget->isEnabled() && !widget->size().isEmpty();
}

const char* const claimProperty = "nolvarKeysClaimed";

KeysLanding* s_landing = nullptr;

bool claimed(const QWidget* control) {
    return control && control->property(claimProperty).toBool();
}

// The control Tab or Shift+Tab goes to from `from` along its window's chain, staying in the dialog on top
// when `from` is in one.
QWidget* neighbour(QWidget* from, bool next) {
    QWidget* window = from->window();
    QWidget* scope = nullptr;
    for (QWidget* up = from->parentWidget(); up && !scope; up = up->isWindow() ? nullptr : up->parentWidget())
        scope = qobject_cast<DialogHost*>(up);
    for (QWidget* along = next ? from->nextInFocusChain() : from->previousInFocusChain();
         along && along != from; along = next ? along->nextInFocusChain() : along->previousInFocusChain())
        if (canLand(along, window) && (!scope || scope->isAncestorOf(along)))
            return along;
    return nullptr;
}

} // namespace

KeySpot KeySpot::of(QWidget* control) {
    KeySpot spot;
    if (!control)
        return spot;
    spot.widget = control;
    spot.kind = control->metaObject()->className();
    spot.name = nameOf(control);
    spot.window = control->window();
    spot.centre = centreIn(control, spot.window);
    for (QWidget* part = control->parentWidget(); part;
         part = part->isWindow() ? nullptr : part->parentWidget())
        spot.parts.append(part);
    return spot;
}

QWidget* KeySpot::landing() const {
    for (const QPointer<QWidget>& part : parts) {
        if (!part || !part->isVisible() || part->window() != window)
            continue;
        QList<QWidget*> controls;
        for (QWidget* control : part->findChildren<QWidget*>())
            if (control != widget && canLand(control, window))
                controls.append(control);
        // A stop that holds others (a card with its buttons) gives way to what it holds.
        const auto holdsOthers = [&controls](QWidget* control) {
            return std::any_of(controls.cbegin(), controls.cend(), [control](QWidget* other) {
                return other != control && control->isAncestorOf(other);
            });
        };
        QWidget* best = nullptr;
        bool bestSame = false;
        int bestDistance = std::numeric_limits<int>::max();
        for (QWidget* control : std::as_const(controls)) {
            if (holdsOthers(control))
                continue;
            const bool same = control->metaObject()->className() == kind && nameOf(control) == name;
            const int distance = (centreIn(control, window) - centre).manhattanLength();
            if ((same && !bestSame) || (same == bestSame && distance < bestDistance)) {
                best = control;
                bestSame = same;
                bestDistance = distance;
            }
        }
        if (best)
            return best;
    }
    return nullptr;
}

QWidget* KeySpot::heir() const {
    for (const QPointer<QWidget>& part : parts) {
        if (!part || !part->isVisible() || part->window() != window)
            continue;
        QWidget* best = nullptr;
        int bestDistance = std::numeric_limits<int>::max();
        for (QWidget* control : part->findChildren<QWidget*>()) {
            if (control == widget || control->window() != window ||
                !(control->focusPolicy() & Qt::TabFocus) || control->focusProxy() || !control->isVisible() ||
                control->isEnabled() || control->size().isEmpty() ||
                control->metaObject()->className() != kind || nameOf(control) != name)
                continue;
            const int distance = (centreIn(control, window) - centre).manhattanLength();
            if (distance < bestDistance) {
                best = control;
                bestDistance = distance;
            }
        }
        if (best)
            return best;
    }
    return nullptr;
}

QWidget* KeySpot::back() const {
    return widget && canLand(widget, window) ? widget.data() : landing();
}

KeysLanding::KeysLanding(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (!now) {
            if (old && old == m_holder.widget)
                lost();
            return;
        }
        // A control disabled while it has the keys (a button busy with its answer) hands them along the
        // window's chain, wherever it goes: they go to its nearest neighbour instead.
        const bool disabled = old && old == m_holder.widget && !old->isEnabled() && old->isVisible() &&
                              old->window() == now->window();
        // Disabled for the user's press, it holds them till it is done.
        if (disabled && pressedFor(old) && !claimed(old)) {
            hold(m_holder);
            m_handedTo = now;
        } else if (disabled && old == m_handedTo) {
            // Handed on again (the neighbour disabled too): the hand-over to undo goes on.
            m_handedTo = now;
        } else if (!disabled && !pressedFor(now) && now->window()->windowType() != Qt::Popup) {
            // Keys that move on leave the press behind (a popup opened from the control does not).
            m_pressed = nullptr;
        }
        const KeySpot had = m_holder;
        m_holder = KeySpot::of(now);
        if (!disabled)
            return;
        // Once Qt's own focus change is over, which tells assistive technologies of `now` last: landed
        // inside it, the keys would be where a reader is not told they are.
        QMetaObject::invokeMethod(
            this,
            [this, had, given = QPointer<QWidget>(now)] {
                if (!given || QApplication::focusWidget() != given)
                    return;
                // A claim there holds them: Qt's hand-over is undone.
                QWidget* claimant = m_lost.widget;
                if (given == m_handedTo && claimed(claimant) && claimant->isVisible() &&
                    claimant->window() == given->window()) {
                    m_handedTo = nullptr;
                    takeBack(given);
                    return;
                }
                QWidget* landing = had.landing();
                if (landing && landing != given)
                    landing->setFocus(Qt::TabFocusReason);
            },
            Qt::QueuedConnection);
    });
}

void KeysLanding::install() {
    static KeysLanding* landing = new KeysLanding(QCoreApplication::instance());
    s_landing = landing;
}

void KeysLanding::claim(QWidget* control, bool claim) {
    if (!control || claimed(control) == claim)
        return;
    control->setProperty(claimProperty, claim);
    if (!s_landing)
        return;
    if (claim) {
        // Gone while it claims them: the keys land in its place.
        connect(control, &QObject::destroyed, s_landing, [control] {
            if (s_landing->m_lost.widget == control || s_landing->m_lost.widget.isNull()) {
                s_landing->m_back = true;
                s_landing->landLater();
            }
        });
        return;
    }
    disconnect(control, &QObject::destroyed, s_landing, nullptr);
    if (s_landing->m_lost.widget == control) {
        s_landing->m_back = true;
        s_landing->landLater();
    }
}

bool KeysLanding::claims(const QWidget* control) {
    return claimed(control);
}

bool KeysLanding::holdForPress() {
    QWidget* focus = QApplication::focusWidget();
    if (!s_landing || !focus || focus->isEnabled() || !focus->isVisible() || claimed(focus) ||
        !s_landing->pressedFor(focus))
        return false;
    s_landing->hold(KeySpot::of(focus));
    focus->clearFocus();
    return true;
}

QWidget* KeysLanding::claimant() {
    if (!s_landing || QApplication::focusWidget() || !claimed(s_landing->m_lost.widget))
        return nullptr;
    return s_landing->m_lost.widget;
}

bool KeysLanding::keyForClaim(QWidget* window, QKeyEvent* key) {
    QWidget* control = m_lost.widget;
    if (!claimed(control) || control->window() != window || key->modifiers() & Qt::ControlModifier ||
        key->modifiers() & Qt::AltModifier)
        return false;
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        const bool next = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        if (QWidget* to = neighbour(control, next))
            to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    // Return, Escape and the rest reach what holds the control, as they would from the control itself
    // (which, busy, does nothing with them).
    QWidget* holder = control->parentWidget();
    // A key the holder leaves passes up to the window, which has no use for it either.
    if (!holder || holder == window || m_forwarding)
        return false;
    const QScopedValueRollback forwarding(m_forwarding, true);
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                   key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(holder, &copy);
    return true;
}

void KeysLanding::giveBack(QWidget* control, Qt::FocusReason reason) {
    const bool outer = std::exchange(givingKeysBack, true);
    control->setFocus(reason);
    givingKeysBack = outer;
}

bool KeysLanding::givingBack() {
    return givingKeysBack;
}

bool KeysLanding::pressedFor(const QWidget* control) const {
    const QWidget* pressed = m_pressed;
    return control && pressed &&
           (pressed == control || control->isAncestorOf(pressed) || pressed->focusProxy() == control);
}

void KeysLanding::notePress(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType())
        return;
    auto* widget = static_cast<QWidget*>(watched);
    // A pick in a popup (a select's list) is a press of the control the popup came from.
    if (widget->window()->windowType() == Qt::Popup)
        return;
    // A key reaches the control with the keys, whoever sends it; a click made up by code is no press.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (QWidget* focus = QApplication::focusWidget();
            focus && key != Qt::Key_Tab && key != Qt::Key_Backtab)
            m_pressed = focus;
        return;
    }
    if (!event->spontaneous())
        return;
    // The same press passed up to a parent is no new one.
    if (event == m_pressEvent && m_pressed && widget->isAncestorOf(m_pressed))
        return;
    m_pressEvent = event;
    m_pressed = widget;
    ++m_clicks;
}

void KeysLanding::hold(const KeySpot& spot) {
    QWidget* control = spot.widget;
    m_held = control;
    claim(control, true);
    m_lost = spot;
    m_back = false;
    // The ring stays where the keys are kept.
    FocusRing::shared().holdFor(control);
}

void KeysLanding::endHold() {
    QWidget* control = m_held;
    m_held = nullptr;
    claim(control, false);
}

void KeysLanding::takeBack(QWidget* from) {
    // Not a holder losing the keys: nothing is to land.
    m_holder = {};
    from->clearFocus();
    m_holder = {};
    QWidget* control = m_lost.widget;
    FocusRing::shared().holdFor(control);
    // Qt told readers `from` took the keys, and tells it again as it lets go of them: they hear the
    // control that keeps them instead.
    if (control && QAccessible::isActive()) {
        QAccessibleEvent focus(control, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

bool KeysLanding::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        notePress(watched, event);
        break;
    case QEvent::EnabledChange:
        if (watched == m_held && m_held->isEnabled())
            endHold();
        break;
    case QEvent::Hide:
        // Gone from the screen, it lets the keys land in its place.
        if (m_held && !event->spontaneous() && watched->isWidgetType() &&
            (watched == m_held || static_cast<QWidget*>(watched)->isAncestorOf(m_held)))
            endHold();
        break;
    case QEvent::FocusIn: {
        // The window coming back (from another, or from being minimized) hands the keys to the control it
        // kept, or to its first: a claim there keeps them.
        QWidget* control = m_lost.widget;
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason || !claimed(control) ||
            !watched->isWidgetType() || watched == control ||
            static_cast<QWidget*>(watched)->window() != control->window())
            break;
        QMetaObject::invokeMethod(
            this,
            [this, given = QPointer<QWidget>(static_cast<QWidget*>(watched)), clicks = m_clicks] {
                QWidget* control = m_lost.widget;
                // A click that brought the window back put the keys where the user wants them.
                if (given && QApplication::focusWidget() == given && clicks == m_clicks && claimed(control) &&
                    control->isVisible() && control->window() == given->window())
                    takeBack(given);
            },
            Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow() && !QApplication::focusWidget())
        return keyForClaim(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
    if ((m_waiting || m_pending) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // Sent as the window becomes active, before Qt gives the keys to its control.
        if (m_waiting && event->type() == QEvent::WindowActivate && widget == m_lost.window)
            resume();
        // A popup closing gives the window its keys back.
        else if (m_waiting && event->type() == QEvent::Hide && widget->windowType() == Qt::Popup)
            QMetaObject::invokeMethod(this, &KeysLanding::land, Qt::QueuedConnection);
        // The control the inactive window keeps for the keys, disabled: Qt has handed its place along the
        // window's chain, wherever that goes; its nearest neighbour takes it instead.
        else if (event->type() == QEvent::EnabledChange && widget == m_lost.widget && !widget->isEnabled() &&
                 widget->window() != QApplication::activeWindow() &&
                 widget->window()->focusWidget() != widget) {
            // Unless the user's press disabled it: it holds them.
            if (pressedFor(widget) && !claimed(widget))
                hold(m_lost);
            else if (QWidget* landing = m_lost.landing()) {
                landing->setFocus(Qt::TabFocusReason);
                m_lost = KeySpot::of(landing);
            }
        }
    }
    // A part explicitly hidden (or taken out) while it holds the keys: they are let go here, before Qt hands
    // them to the next control of the chain, and land once the part's replacement is in place.
    if (event->type() != QEvent::Hide || event->spontaneous() || !watched->isWidgetType())
        return false;
    auto* part = static_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    if (!focus || part->isWindow() || !part->isHidden() || (focus != part && !part->isAncestorOf(focus)) ||
        !part->window()->isVisible())
        return false;
    if (focus == m_holder.widget)
        m_holder.centre = centreIn(focus, m_holder.window);
    focus->clearFocus();
    return false;
}

void KeysLanding::lost() {
    m_lost = m_holder;
    m_holder = {};
    m_back = false;
    // Let go as the part around it was disabled for the user's press: it holds them till it is done.
    QWidget* control = m_lost.widget;
    if (control && !control->isEnabled() && control->isVisible() && pressedFor(control) &&
        !claimed(control) && control->window() == QApplication::activeWindow()) {
        hold(m_lost);
        return;
    }
    landLater();
}

void KeysLanding::landLater() {
    if (m_pending)
        return;
    m_pending = true;
    // A part built again in place of the one that went is shown by an event posted as it is laid in: the
    // keys land after the events posted until then.
    QMetaObject::invokeMethod(
        this, [this] { QMetaObject::invokeMethod(this, &KeysLanding::land, Qt::QueuedConnection); },
        Qt::QueuedConnection);
}

void KeysLanding::land() {
    m_pending = false;
    m_waiting = false;
    QWidget* window = m_lost.window;
    if (QApplication::focusWidget() || !window || !window->isVisible())
        return;
    // A control that claims them keeps them till it takes them back.
    if (claimed(m_lost.widget))
        return;
    if (QApplication::activeWindow() != window || QApplication::activePopupWidget()) {
        m_waiting = true;
        return;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Gone while it claimed them, and built again in its place still busy with the same press (a page
    // reloaded in steps as the press's answer comes in): the new one takes up the claim.
    if (m_back && !(m_lost.widget && canLand(m_lost.widget, window)))
        if (QWidget* heir = m_lost.heir()) {
            hold(KeySpot::of(heir));
            return;
        }
    // Back to a control whose claim ended, when it still stands.
    QWidget* landing = m_back ? m_lost.back() : m_lost.landing();
    if (landing)
        landing->setFocus(Qt::TabFocusReason);
}

void KeysLanding::resume() {
    m_waiting = false;
    QWidget* window = m_lost.window;
    // Qt gives the keys back to the control the window kept, when it stands (the holder the window left
    // with, or one given the keys meanwhile); else to its first control, which is no place of the user's.
    QWidget* kept = window->focusWidget();
    if (kept && kept->isVisible() && kept->isEnabled())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, window = QPointer<QWidget>(window), clicks = m_clicks] {
            QWidget* focus = QApplication::focusWidget();
            // A click that brought the window back put the keys where the user wants them.
            if (!window || QApplication::activeWindow() != window || (focus && focus->window() != window) ||
                claimed(m_lost.widget) || clicks != m_clicks)
                return;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QWidget* landing = m_back ? m_lost.back() : m_lost.landing();
            if (landing && landing != focus)
                landing->setFocus(Qt::TabFocusReason);
        },
        Qt::QueuedConnection);
}

} // namespace nolvar
