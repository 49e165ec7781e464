#include "design/KeysLanding.h"

#include "design/DialogHost.h"
#include "design/FocusRing.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>
#include <utility>

namespace nolvar {

namespace {

bool givingKeysBack = false;

// The last key a control had first: one it let go up to its window (a field's Return) was that control's,
// not a key typed while the keys were with nothing.
const QEvent* keyOfAControl = nullptr;

QPoint centreIn(QWidget* widget, QWidget* window) {
    return widget->mapTo(window, widget->rect().center());
}

// Whether the keys can land on `widget`: a shown, enabled Tab stop of `window` that keeps its keys.
bool canLand(QWidget* widget, QWidget* window) {
    return widget->window() == window && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() &&
           widget->isVisible() && widget->isEnabled() && !widget->size().isEmpty();
}

// Whether a reader can make `widget` do something besides taking the keys (press, toggle, open).
bool acts(QWidget* widget) {
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(widget);
    QAccessibleActionInterface* actions = read ? read->actionInterface() : nullptr;
    if (!actions)
        return true;
    const QStringList names = actions->actionNames();
    return std::any_of(names.cbegin(), names.cend(), [](const QString& name) {
        return name != QAccessibleActionInterface::setFocusAction();
    });
}

const char* const claimProperty = "nolvarKeysClaimed";
const char* const thingProperty = "nolvarThing";
const char* const landsForProperty = "nolvarLandsFor";

// The thing `widget` is or acts on: itself or its nearest part marked as one; null when none.
QWidget* thingOf(QWidget* widget) {
    for (QWidget* at = widget; at; at = at->isWindow() ? nullptr : at->parentWidget())
        if (!at->property(thingProperty).toString().isEmpty())
            return at;
    return nullptr;
}

// The shown widget of `window` marked with `property` = `key`; null when none.
QWidget* markedIn(QWidget* window, const char* property, const QString& key) {
    if (!window)
        return nullptr;
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (widget->isVisible() && widget->property(property).toString() == key)
            return widget;
    return nullptr;
}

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

// Where the keys stay for a control that cannot take them (disabled, busy or done with its press): laid over
// it, drawing nothing and letting the pointer through, so that a reader is told where the keys are and Tab
// goes on from its place. What would press the control does nothing here. It stays a stop of its own while
// the control stands disabled, after the keys leave it: Tab comes back to it, and what gives the keys back
// (a dialog, the palette, the window) finds it there.
class HeldStop : public QWidget {
public:
    HeldStop(QWidget* control, QWidget* parent) : QWidget(parent), m_control(control) {
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        control->installEventFilter(this);
        // Gone with its control; the control built again in its place is done in its turn.
        connect(control, &QObject::destroyed, this, [this] {
            relayLater(m_spot);
            deleteLater();
        });
        follow();
    }
    QWidget* control() const { return m_control; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_control)
            return false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            follow();
            break;
        case QEvent::EnabledChange:
            // The control takes the keys itself again.
            if (m_control->isEnabled()) {
                hide();
                deleteLater();
            }
            break;
        case QEvent::ShowToParent:
            if (!m_control->isEnabled())
                show();
            break;
        case QEvent::HideToParent:
            hide();
            break;
        default:
            break;
        }
        return false;
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (presses(event))
            event->accept();
        else
            QWidget::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (presses(event))
            event->accept();
        else
            QWidget::keyReleaseEvent(event);
    }

private:
    static bool presses(const QKeyEvent* event) {
        const int key = event->key();
        return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
               (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    }
    void follow() {
        if (m_control && parentWidget()) {
            setGeometry(QRect(m_control->mapTo(parentWidget(), QPoint()), m_control->size()));
            m_spot = KeySpot::of(m_control);
        }
    }
    static void relayLater(const KeySpot& spot);

    QPointer<QWidget> m_control;
    KeySpot m_spot;
};

// The stop of `control`, laid before or new, shown over it; null when no part there takes keys.
HeldStop* stopOver(QWidget* control) {
    // Laid in the nearest part that takes keys: one disabled around the control would not.
    QWidget* host = control->parentWidget();
    while (host && !host->isEnabled() && !host->isWindow())
        host = host->parentWidget();
    if (!host || !host->isEnabled())
        return nullptr;
    HeldStop* laid = nullptr;
    for (QWidget* child : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* stop = dynamic_cast<HeldStop*>(child); stop && stop->control() == control)
            laid = stop;
    if (!laid) {
        laid = new HeldStop(control, host);
        // Tab and Shift+Tab go on from the control's place.
        QWidget::setTabOrder(control, laid);
    }
    laid->show();
    laid->raise();
    return laid;
}

// A done control built again (its part rebuilt for another press): the one in its very place, still done,
// has a stop in its turn, once the new part is laid in (as a landing waits).
void HeldStop::relayLater(const KeySpot& spot) {
    QMetaObject::invokeMethod(
        qApp,
        [spot] {
            QMetaObject::invokeMethod(
                qApp,
                [spot] {
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                    if (QWidget* again = spot.successor())
                        stopOver(again);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// The stop reads as its control (its role, name, description and value), unavailable and with nothing to do.
class HeldStopAccessible : public QAccessibleWidget {
public:
    explicit HeldStopAccessible(HeldStop* stop) : QAccessibleWidget(stop, QAccessible::Button) {}

    QAccessible::Role role() const override {
        QAccessibleInterface* read = control();
        return read ? read->role() : QAccessible::Button;
    }
    QString text(QAccessible::Text t) const override {
        QAccessibleInterface* read = control();
        return read ? read->text(t) : QString();
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (QAccessibleInterface* read = control()) {
            const QAccessible::State its = read->state();
            state.checkable = its.checkable;
            state.checked = its.checked;
            state.pressed = its.pressed;
            state.expandable = its.expandable;
            state.collapsed = its.collapsed;
            state.hasPopup = its.hasPopup;
            state.busy = its.busy;
        }
        state.disabled = true;
        return state;
    }
    QStringList actionNames() const override { return {}; }

private:
    QAccessibleInterface* control() const {
        QWidget* control = static_cast<HeldStop*>(widget())->control();
        return control ? QAccessible::queryAccessibleInterface(control) : nullptr;
    }
};

QAccessibleInterface* heldStopFactory(const QString&, QObject* object) {
    auto* stop = dynamic_cast<HeldStop*>(object);
    return stop ? new HeldStopAccessible(stop) : nullptr;
}

} // namespace

QString KeySpot::nameOf(QWidget* control) {
    if (!control->accessibleName().isEmpty())
        return control->accessibleName();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(control);
    return read ? read->text(QAccessible::Name) : QString();
}

bool KeySpot::takes(QWidget* widget) const {
    return widget && canLand(widget, window) && (!leaving || !leaving->isAncestorOf(widget));
}

KeySpot KeySpot::of(QWidget* control) {
    KeySpot spot;
    if (!control)
        return spot;
    // A stop in the place of a control its press left done: the place is that control's.
    if (QWidget* done = KeysLanding::standsFor(control)) {
        spot = of(done);
        spot.done = true;
        return spot;
    }
    spot.widget = control;
    spot.kind = control->metaObject()->className();
    spot.name = nameOf(control);
    spot.window = control->window();
    spot.centre = centreIn(control, spot.window);
    for (QWidget* part = control->parentWidget(); part;
         part = part->isWindow() ? nullptr : part->parentWidget()) {
        spot.parts.append(part);
        spot.partKinds.append(part->metaObject()->className());
        spot.within.append(control->mapTo(part, control->rect().center()));
    }
    if (QWidget* thing = thingOf(control)) {
        spot.thing = thing->property(thingProperty).toString();
        // Its list: the things beside it under the same parent, in the order they are laid out.
        QList<QWidget*> list;
        if (QWidget* parent = thing->parentWidget())
            for (QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!other->property(thingProperty).toString().isEmpty() && !other->isHidden())
                    list.append(other);
        std::stable_sort(list.begin(), list.end(), [](QWidget* a, QWidget* b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
        const qsizetype at = list.indexOf(thing);
        for (qsizetype i = at + 1; at >= 0 && i < list.size(); ++i)
            spot.thingsAfter.append(list.at(i)->property(thingProperty).toString());
        for (qsizetype i = at - 1; i >= 0; --i)
            spot.thingsBefore.append(list.at(i)->property(thingProperty).toString());
    }
    return spot;
}

QWidget* KeySpot::byThing() const {
    if (thing.isEmpty() || !window)
        return nullptr;
    if (QWidget* stands = markedIn(window, thingProperty, thing)) {
        // The same control built again in it, else the thing's own stop.
        for (QWidget* control : stands->findChildren<QWidget*>())
            if (control != widget && canLand(control, window) && control->metaObject()->className() == kind &&
                nameOf(control) == name)
                return control;
        if (canLand(stands, window))
            return stands;
        // Else the control that stands in for the thing's own (a question's Edit), busy or not: busy, the
        // stop in its place keeps the keys until it can take them.
        for (QWidget* control : stands->findChildren<QWidget*>())
            if (control->property(landsForProperty).toString() == thing && control->isVisible() &&
                control->window() == window)
                return control->isEnabled() ? control : stopOver(control);
        return nullptr;
    }
    // Gone: the thing after it takes the keys on its own stop, which a Return does not press.
    for (const QStringList& side : {thingsAfter, thingsBefore})
        for (const QString& key : side)
            if (QWidget* other = markedIn(window, thingProperty, key); other && canLand(other, window))
                return other;
    QWidget* stand = markedIn(window, landsForProperty, thing);
    return stand && canLand(stand, window) ? stand : nullptr;
}

QWidget* KeySpot::landing() const {
    if (QWidget* found = byThing())
        return found;
    // The kinds of the parts around the control that went with it.
    QList<QByteArray> gone;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QPointer<QWidget>& part = parts.at(i);
        if (!part || !part->isVisible() || part->window() != window) {
            gone.append(partKinds.value(i));
            continue;
        }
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
        // A stop that held the control, built again in its place and acting on nothing (a card that now reads
        // its outcome): the controls it holds would act on the next Return.
        QWidget* heldIn = nullptr;
        int heldInDistance = std::numeric_limits<int>::max();
        for (QWidget* control : std::as_const(controls)) {
            if (gone.contains(control->metaObject()->className()) && !acts(control)) {
                const int distance = (centreIn(control, window) - centre).manhattanLength();
                if (distance < heldInDistance) {
                    heldIn = control;
                    heldInDistance = distance;
                }
            }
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
        // Else the stop that held it, built again or still standing, stands in its place.
        if (!bestSame && heldIn)
            return heldIn;
        if (!bestSame && canLand(part, window) && !acts(part))
            return part;
        if (best)
            return best;
    }
    return nullptr;
}

namespace {

// The nearest control of the spot's kind that `fits`, shown and able to take Tab, in the nearest part of the
// spot that stays; none when no part has one.
QWidget* nearestOfKind(const KeySpot& spot, const std::function<bool(QWidget*)>& fits) {
    const auto leaving = [&spot](QWidget* widget) {
        return spot.leaving && (widget == spot.leaving || spot.leaving->isAncestorOf(widget));
    };
    for (const QPointer<QWidget>& part : spot.parts) {
        if (!part || !part->isVisible() || part->window() != spot.window || leaving(part))
            continue;
        QWidget* best = nullptr;
        int bestDistance = std::numeric_limits<int>::max();
        for (QWidget* control : part->findChildren<QWidget*>()) {
            if (control == spot.widget || leaving(control) || control->window() != spot.window ||
                !(control->focusPolicy() & Qt::TabFocus) || control->focusProxy() || !control->isVisible() ||
                control->size().isEmpty() || control->metaObject()->className() != spot.kind ||
                !fits(control))
                continue;
            const int distance = (centreIn(control, spot.window) - spot.centre).manhattanLength();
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

} // namespace

QWidget* KeySpot::heir() const {
    return nearestOfKind(
        *this, [this](QWidget* control) { return !control->isEnabled() && nameOf(control) == name; });
}

QWidget* KeySpot::rebuilt() const {
    const auto gone = [this](QWidget* widget) {
        return leaving && (widget == leaving || leaving->isAncestorOf(widget));
    };
    // Built just now, it may wait for its first show: hidden by nobody up to the part is enough.
    const auto shows = [](QWidget* control, QWidget* part) {
        for (QWidget* at = control; at && at != part; at = at->parentWidget())
            if (at->isHidden() && at->testAttribute(Qt::WA_WState_ExplicitShowHide))
                return false;
        return true;
    };
    for (const QPointer<QWidget>& part : parts) {
        if (!part || !part->isVisible() || part->window() != window || gone(part))
            continue;
        for (QWidget* control : part->findChildren<QWidget*>())
            if (control != widget && !gone(control) && (control->focusPolicy() & Qt::TabFocus) &&
                control->metaObject()->className() == kind && nameOf(control) == name && shows(control, part))
                return control;
    }
    return nullptr;
}

QWidget* KeySpot::successor() const {
    // Measured in the nearest part that stays, which may have moved in the window meanwhile (a panel that
    // grew, a list scrolled).
    for (qsizetype i = 0; i < parts.size() && i < within.size(); ++i) {
        QWidget* part = parts.at(i);
        if (!part || !part->isVisible() || part->window() != window)
            continue;
        const QPoint at = within.at(i);
        QWidget* best = nullptr;
        int bestDistance = std::numeric_limits<int>::max();
        for (QWidget* control : part->findChildren<QWidget*>()) {
            if (control == widget || control->window() != window ||
                !(control->focusPolicy() & Qt::TabFocus) || control->focusProxy() || !control->isVisible() ||
                control->size().isEmpty() || control->metaObject()->className() != kind)
                continue;
            const int distance = (control->mapTo(part, control->rect().center()) - at).manhattanLength();
            if (distance < bestDistance) {
                best = control;
                bestDistance = distance;
            }
        }
        if (!best)
            continue;
        // The nearest of its kind, enabled, is a neighbour; one off the spot stands elsewhere.
        const QRect place(best->mapTo(part, QPoint()), best->size());
        return !best->isEnabled() && place.contains(at) ? best : nullptr;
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
        // Keys on a stop are the held control's: its claim says where they belong.
        m_holder = standsFor(now) ? KeySpot() : KeySpot::of(now);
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
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(heldStopFactory); });
    static KeysLanding* landing = new KeysLanding(QCoreApplication::instance());
    s_landing = landing;
}

void KeysLanding::markThing(QWidget* widget, const QString& key) {
    widget->setProperty(thingProperty, key);
}

void KeysLanding::landsFor(QWidget* widget, const QString& key) {
    widget->setProperty(landsForProperty, key);
}

QWidget* KeysLanding::lastPressed() {
    return s_landing ? s_landing->m_pressed.data() : nullptr;
}

void KeysLanding::claim(QWidget* control, bool claim) {
    if (!control || claimed(control) == claim)
        return;
    control->setProperty(claimProperty, claim);
    if (!s_landing)
        return;
    if (claim) {
        // The claim before ends: its control, done or busy, keeps no keys the user has moved on with.
        if (QWidget* before = s_landing->m_claimed; before && before != control)
            s_landing->release(before);
        s_landing->m_claimed = control;
        // Gone while it claims them: the keys land in its place.
        connect(control, &QObject::destroyed, s_landing, [control] {
            // Its stop goes with it.
            if (s_landing->m_stop && !standsFor(s_landing->m_stop))
                s_landing->dropStop();
            if (s_landing->m_lost.widget == control || s_landing->m_lost.widget.isNull()) {
                s_landing->m_back = true;
                s_landing->landLater();
            }
        });
        return;
    }
    disconnect(control, &QObject::destroyed, s_landing, nullptr);
    if (s_landing->m_claimed == control)
        s_landing->m_claimed = nullptr;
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

bool KeysLanding::keyAfterLanding(QKeyEvent* key) {
    // The parts laid in this turn show by a call posted as they were added: shown now, the landing finds
    // them as it would a turn later. A part shows before its own parts.
    if (QWidget* window = m_lost.window)
        for (QWidget* widget : window->findChildren<QWidget*>())
            if (widget->isHidden() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                widget->parentWidget() && widget->parentWidget()->isVisible())
                QCoreApplication::sendPostedEvents(widget, QEvent::MetaCall);
    land();
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    const QScopedValueRollback forwarding(m_forwarding, true);
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                   key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
    copy.setAccepted(false);
    QCoreApplication::sendEvent(focus, &copy);
    // A shortcut the control takes for itself stays its own.
    key->setAccepted(copy.isAccepted());
    return true;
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
    // A line keeps its caret: given the keys by the keyboard, Qt would select all of it, and the next letter
    // would replace what the user typed.
    auto* line = qobject_cast<QLineEdit*>(control);
    const int caret = line ? line->cursorPosition() : 0;
    control->setFocus(reason);
    if (line && line->hasFocus() && line->hasSelectedText())
        line->setCursorPosition(caret);
    givingKeysBack = outer;
}

QWidget* KeysLanding::placeOf(const KeySpot& spot) {
    if (spot.widget && canLand(spot.widget, spot.window))
        return spot.widget;
    return s_landing ? s_landing->place(spot, spot.done) : spot.landing();
}

void KeysLanding::giveBack(const KeySpot& spot, Qt::FocusReason reason) {
    if (QWidget* to = placeOf(spot))
        giveBack(to, reason);
}

bool KeysLanding::givingBack() {
    return givingKeysBack;
}

QWidget* KeysLanding::standsFor(const QWidget* widget) {
    const auto* stop = dynamic_cast<const HeldStop*>(widget);
    return stop ? stop->control() : nullptr;
}

bool KeysLanding::pressedFor(const QWidget* control) const {
    // The stop in a pressed control's place is that control.
    if (QWidget* held = standsFor(control))
        control = held;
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
    // The spot first: the claim this one ends lands nothing.
    m_lost = spot;
    m_back = false;
    claim(control, true);
    m_held = control;
    // The ring stays where the keys are kept.
    FocusRing::shared().holdFor(control);
    standInLater();
}

void KeysLanding::endHold() {
    QWidget* control = m_held;
    m_held = nullptr;
    // Keys on its stop go back to it, or land in its place.
    dropStop();
    claim(control, false);
}

void KeysLanding::release(QWidget* control) {
    // Its stop stays in its place, without the claim.
    if (control == m_held) {
        m_held = nullptr;
        m_stop = nullptr;
    }
    if (m_claimed == control)
        m_claimed = nullptr;
    control->setProperty(claimProperty, false);
    disconnect(control, &QObject::destroyed, this, nullptr);
}

void KeysLanding::standInLater() {
    QMetaObject::invokeMethod(this, &KeysLanding::standIn, Qt::QueuedConnection);
}

void KeysLanding::standIn() {
    QWidget* control = m_held;
    if (!control || !claimed(control) || control->isEnabled() || !control->isVisible() ||
        QApplication::activePopupWidget())
        return;
    // Only keys with nothing in its window: another control there has them from the user.
    QWidget* window = control->window();
    QWidget* focus = QApplication::focusWidget();
    if (window->focusWidget() || (focus && focus->window() == window))
        return;
    if (QWidget* stop = layStop(control))
        stop->setFocus(Qt::TabFocusReason);
}

QWidget* KeysLanding::layStop(QWidget* control) {
    m_stop = stopOver(control);
    return m_stop;
}

void KeysLanding::holdAt(QWidget* stop) {
    QWidget* control = standsFor(stop);
    if (!control || (control == m_held && stop == m_stop && claimed(control)))
        return;
    m_lost = KeySpot::of(control);
    m_back = false;
    claim(control, true);
    m_held = control;
    m_stop = stop;
}

void KeysLanding::leftStop(QWidget* stop) {
    QWidget* control = standsFor(stop);
    QWidget* focus = QApplication::focusWidget();
    if (control && control == m_held && stop == m_stop && focus && focus != stop)
        release(control);
}

void KeysLanding::dropStop() {
    QWidget* stop = m_stop;
    m_stop = nullptr;
    if (!stop)
        return;
    if (stop->window()->focusWidget() == stop) {
        // Not a holder losing the keys: whoever ends the stop says where they go.
        m_holder = {};
        stop->clearFocus();
    }
    stop->hide();
    stop->deleteLater();
}

void KeysLanding::takeBack(QWidget* from) {
    // Not a holder losing the keys: nothing is to land.
    m_holder = {};
    from->clearFocus();
    m_holder = {};
    QWidget* control = m_lost.widget;
    FocusRing::shared().holdFor(control);
    // Qt told readers `from` took the keys, and tells it again as it lets go of them: they hear where the
    // keys are kept instead. A control held for its press, whatever it is, is heard as the stop in its
    // place takes them, focused; one that claims them with nothing focused (a button spinning, read as
    // focused meanwhile) is heard itself.
    if (control && control != m_held && QAccessible::isActive()) {
        QAccessibleEvent focus(control, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
    standInLater();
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
        // A popup closing leaves the keys with nothing: they go to the held control's stop.
        else if (m_held && watched->isWidgetType() &&
                 static_cast<QWidget*>(watched)->windowType() == Qt::Popup)
            standInLater();
        break;
    case QEvent::FocusOut: {
        // The keys went on from the stop (the user's Tab, a dialog, the palette): the claim ends, the stop
        // stays in the control's place for them to come back to.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (watched == m_stop && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            reason != Qt::MenuBarFocusReason)
            QMetaObject::invokeMethod(
                this,
                [this, stop = QPointer<QWidget>(m_stop)] {
                    if (stop && !stop->hasFocus() && stop->window()->focusWidget() != stop)
                        leftStop(stop);
                },
                Qt::QueuedConnection);
        break;
    }
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A popup closing gives the keys back without a word to readers, who last heard the popup's item:
        // they hear where the keys are again.
        if (reason == Qt::PopupFocusReason && watched->isWidgetType() && QAccessible::isActive() &&
            static_cast<QWidget*>(watched)->window()->windowType() != Qt::Popup) {
            QAccessibleEvent focus(static_cast<QWidget*>(watched), QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
        // The window active again hands the keys to its first control while a landing is due: nobody's
        // choice, so the landing still goes ahead.
        if (reason == Qt::ActiveWindowFocusReason && std::exchange(m_activationHands, false) && m_pending &&
            watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == m_lost.window)
            m_handedOnActivation = static_cast<QWidget*>(watched);
        // Keys back on a stop, however they came: its control claims them again.
        if (watched->isWidgetType() && standsFor(static_cast<QWidget*>(watched))) {
            holdAt(static_cast<QWidget*>(watched));
            break;
        }
        // The window coming back (from another, or from being minimized) hands the keys to the control it
        // kept, or to its first: a claim there keeps them.
        QWidget* control = m_lost.widget;
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason || !claimed(control) ||
            !watched->isWidgetType() || watched == control || standsFor(static_cast<QWidget*>(watched)) ||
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
    // Sent before Qt gives the window's keys back: with no control kept, they go to its first.
    if (event->type() == QEvent::WindowActivate && m_pending && watched == m_lost.window)
        m_activationHands = !m_lost.window->focusWidget();
    // A key or a shortcut that reaches a window whose keys are with nothing, their landing due: they land
    // first and the key goes where they landed. What the key opens (the palette, a dialog) gives them back
    // there, and a key typed before the landing's turn is not lost to the window.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        watched->isWidgetType() && !static_cast<QWidget*>(watched)->isWindow())
        keyOfAControl = event;
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) && m_pending &&
        !m_forwarding && watched == m_lost.window && !QApplication::focusWidget() &&
        !claimed(m_lost.widget) && std::exchange(keyOfAControl, nullptr) != event)
        return keyAfterLanding(static_cast<QKeyEvent*>(event));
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
        // window's chain, wherever that goes; its nearest neighbour takes it instead. One taken out of that
        // window meanwhile (a closed dialog's button, back with its owner) keeps no place there.
        else if (event->type() == QEvent::EnabledChange && widget == m_lost.widget && !widget->isEnabled() &&
                 widget->window() == m_lost.window.data() &&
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
    // Gone with the user's press (its part built again for it): the keys go back to it as it is built
    // again, still busy with that press, as they would had it stayed; a neighbour would take the next key
    // meant for it.
    m_back = control && pressedFor(control);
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
    QWidget* focus = QApplication::focusWidget();
    const bool handed = focus && focus == std::exchange(m_handedOnActivation, nullptr);
    if (!window || !window->isVisible() || (focus && focus->window() == window && !handed))
        return;
    // A control that claims them keeps them till it takes them back.
    if (claimed(m_lost.widget))
        return;
    if (QApplication::activeWindow() != window || QApplication::activePopupWidget()) {
        m_waiting = true;
        return;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget* landing = place(m_lost, m_back);
    if (landing && landing != focus)
        landing->setFocus(Qt::TabFocusReason);
}

QWidget* KeysLanding::place(const KeySpot& spot, bool back) {
    QWidget* window = spot.window;
    if (!back)
        return spot.landing();
    if (spot.widget && canLand(spot.widget, window))
        return spot.widget;
    // Its claim over with the control still disabled where it stands, its press done with it for good: it
    // keeps them, as do, when it went, the same control built again in its place still busy with the same
    // press (a page reloaded in steps as the press's answer comes in) and a control built in its very place
    // in the state the press left (kept, sent). Its neighbour would act on the next Return.
    QWidget* stays = spot.widget;
    if (!stays || !stays->isVisible() || stays->window() != window || stays->isEnabled())
        stays = spot.heir();
    if (!stays)
        stays = spot.successor();
    if (!stays)
        return spot.landing();
    // The stop claims them for it as they come.
    if (QWidget* stop = stopOver(stays))
        return stop;
    hold(KeySpot::of(stays));
    return nullptr;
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
            QWidget* landing = place(m_lost, m_back);
            if (landing && landing != focus)
                landing->setFocus(Qt::TabFocusReason);
        },
        Qt::QueuedConnection);
}

} // namespace nolvar

#include "moc_KeysLanding.cpp"
