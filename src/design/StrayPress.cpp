#include "design/StrayPress.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

namespace nolvar {

StrayPress::StrayPress(QAbstractButton* button) : QObject(button), m_button(button) {
    button->installEventFilter(this);
}

bool StrayPress::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_button)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_lastPress = static_cast<QMouseEvent*>(event)->timestamp();
            m_stray = false;
        }
        return false;
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const quint64 interval = quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        const bool firstWasHere = m_lastPress && mouse->timestamp() >= *m_lastPress &&
                                  mouse->timestamp() - *m_lastPress <= interval;
        if (firstWasHere)
            return false;
        m_stray = true;
        m_button->setDown(false);
        return true;
    }
    case QEvent::MouseMove:
        return m_stray;
    case QEvent::MouseButtonRelease:
        if (!m_stray)
            return false;
        m_stray = false;
        return true;
    default:
        return false;
    }
}

} // namespace nolvar
