#include "keep/KeyPanel.h"

#include "design/AccessibleRole.h"
#include "design/KeysLanding.h"

#include "platform/x11/X11Windows.h"

#include <QMouseEvent>

namespace nolvar {

KeyPanel::KeyPanel(QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Nolvar"));
    // A reader hears it as a dialog of its own when it takes the keys, by what it is for.
    setAccessibleRole(this, QAccessible::Dialog);
    setAccessibleName(QStringLiteral("Quick ask"));
}

void KeyPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    m_grab = event->globalPosition().toPoint() - pos();
    event->accept();
}

void KeyPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    move(event->globalPosition().toPoint() - m_grab);
    if (onUserMove)
        onUserMove();
    event->accept();
}

void KeyPanel::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void KeyPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() && onResign)
        onResign();
}

void KeyPanel::showEvent(QShowEvent* event) {
    // Sent before the window is mapped, which is when the window manager reads the states.
    if (!event->spontaneous())
        X11Windows::floatEverywhere(quint32(winId()));
    QWidget::showEvent(event);
}

bool KeyPanel::focusNextPrevChild(bool next) {
    // A control busy with the user's press keeps the keys rather than handing them to its neighbour.
    return KeysLanding::holdForPress() || QWidget::focusNextPrevChild(next);
}

} // namespace nolvar

#include "moc_KeyPanel.cpp"
