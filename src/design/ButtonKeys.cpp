#include "design/ButtonKeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>

namespace nolvar {

ButtonKeys::ButtonKeys(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

void ButtonKeys::install() {
    static ButtonKeys* keys = new ButtonKeys(QCoreApplication::instance());
    (void)keys;
}

bool ButtonKeys::passedUp(QObject* watched, QEvent* event) {
    // Every key comes as a new event, a shortcut check ahead of each press: a different event or type is a
    // new key (an address used again by the next key has its own type or a check before it).
    const bool same = event == m_seen && event->type() == m_seenType && m_origin && m_origin != watched;
    if (same && watched->isWidgetType() && m_origin->isWidgetType() &&
        static_cast<QWidget*>(watched)->isAncestorOf(static_cast<QWidget*>(m_origin.data())))
        return true;
    m_seen = event;
    m_seenType = event->type();
    m_origin = watched;
    return false;
}

bool ButtonKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease &&
        event->type() != QEvent::ShortcutOverride)
        return false;
    if (passedUp(watched, event) || event->type() == QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Ctrl+Return and the like stay whatever the window makes of them.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !button->isEnabled())
        return false;
    QKeyEvent space(event->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
    QCoreApplication::sendEvent(button, &space);
    return true;
}

} // namespace nolvar

#include "moc_ButtonKeys.cpp"
