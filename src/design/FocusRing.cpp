#include "design/FocusRing.h"

#include "design/KeysLanding.h"
#include "design/ListView.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace nolvar {

FocusRing::FocusRing(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

FocusRing& FocusRing::shared() {
    static FocusRing* ring = new FocusRing(QCoreApplication::instance());
    return *ring;
}

QWidget* FocusRing::target() const {
    return m_frame && m_frame->isVisible() ? m_frame->widget() : nullptr;
}

bool FocusRing::wantsRing(const QWidget* widget) {
    if (!widget || widget->isWindow() || !(widget->focusPolicy() & Qt::TabFocus))
        return false;
    // Text shows its caret, and the fields around it their focused border; a list rings its current row.
    return !qobject_cast<const ListView*>(widget) && !qobject_cast<const QLineEdit*>(widget) &&
           !qobject_cast<const QTextEdit*>(widget) && !qobject_cast<const QPlainTextEdit*>(widget) &&
           !qobject_cast<const QAbstractSpinBox*>(widget);
}

bool FocusRing::byKeyboard(Qt::FocusReason reason) {
    const bool keyReason =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    return keyReason && shared().m_keyLast;
}

bool FocusRing::showsKeyboardFocus(const QWidget* widget) {
    return widget && widget->hasFocus() && shared().m_keyboardFocus == widget;
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        m_keyLast = true;
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Wheel:
        m_keyLast = false;
        return false;
    case QEvent::FocusIn:
        break;
    case QEvent::Hide: {
        // A ring kept around a control that claims the keys lets go as it leaves the screen: the part around
        // it may be taken out of the window next.
        QWidget* ringed = m_frame ? m_frame->widget() : nullptr;
        if (ringed && !event->spontaneous() && !ringed->hasFocus() && watched->isWidgetType() &&
            (watched == ringed || static_cast<QWidget*>(watched)->isAncestorOf(ringed)))
            follow(nullptr);
        return false;
    }
    case QEvent::FocusOut: {
        // Keys let go with nowhere to go yet (their control is being taken away): the ring lets go too, as
        // the control may be moved out of its frame's reach before they land again. A control that claims
        // them meanwhile keeps the ring: that is where they are.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (m_frame && m_frame->widget() == watched && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason &&
            !(watched->isWidgetType() && KeysLanding::claims(static_cast<QWidget*>(watched))))
            follow(nullptr);
        return false;
    }
    default:
        return false;
    }
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // After a click, a focused control that went away, out of sight or disabled, hands the focus on "by
    // Tab", and code may move it so too: only a key pressed since the pointer was last used is the keyboard.
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        m_keyboardFocus = byKeyboard(reason) ? widget : nullptr;
        follow(m_keyboardFocus && wantsRing(widget) ? widget : nullptr);
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        // The focus comes back to where it was: so does the ring. A window that is active for a moment (a
        // popover closing) does not make the keyboard's control of another window forgotten.
        if (m_keyboardFocus == widget) {
            follow(wantsRing(widget) ? widget : nullptr);
            break;
        }
        if (m_keyboardFocus && m_keyboardFocus->window() == widget->window())
            m_keyboardFocus = nullptr;
        if (m_frame && m_frame->widget() != widget)
            follow(nullptr);
        break;
    default:
        // Keys given back after a key (a dialog or the palette escaped, a toast gone) rest where the keyboard
        // left them, whatever reason the giver names.
        if (KeysLanding::givingBack() && m_keyLast) {
            m_keyboardFocus = widget;
            follow(wantsRing(widget) ? widget : nullptr);
            break;
        }
        m_keyboardFocus = nullptr;
        follow(nullptr);
        break;
    }
    return false;
}

void FocusRing::holdFor(QWidget* control) {
    if (!control || !m_keyLast || !wantsRing(control))
        return;
    m_keyboardFocus = control;
    follow(control);
}

void FocusRing::follow(QWidget* widget) {
    if (!widget) {
        if (m_frame)
            m_frame->setWidget(nullptr);
        return;
    }
    if (!m_frame) {
        m_frame = new QFocusFrame(widget);
        m_frame->setObjectName(QStringLiteral("nolvar-focus-ring"));
    }
    m_frame->setWidget(widget);
    m_frame->show();
}

} // namespace nolvar

#include "moc_FocusRing.cpp"
