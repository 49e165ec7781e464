#include "design/StrayPress.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QStyleHints>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace nolvar {

namespace {

// Notes, when a press that may begin a double click reaches a window (before any widget acts on it), which
// buttons stood near it and on top there: a second press on one of them, at the same place in the same
// window, is a click of its own on a neighbour, not one aimed at something that has gone since.
class PressWatch : public QObject {
public:
    // The application's watch, made with the first button; none once the application has gone.
    static PressWatch* shared(bool make) {
        static QPointer<PressWatch> watch;
        if (!watch && make && QCoreApplication::instance()) {
            watch = new PressWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
        return watch;
    }

    void enroll(QAbstractButton* button) { m_buttons.insert(button); }
    // A button that goes keeps its place in the notes: one made again just like it stands for it.
    void leave(QAbstractButton* button) {
        m_buttons.remove(button);
        for (Stood& stood : m_stood)
            if (stood.button == button)
                stood.button = nullptr;
    }

    // Whether `button` stood where it is now, on top, when the last first press came. A row made again
    // after the first click (a rating rebuilds an answer's icons) holds new buttons that are the same to
    // the user: one of the same kind and name at the same place counts as having stood there, except at
    // the place of the button that took the first press, where another is what a reloaded list brings.
    bool stoodStill(QAbstractButton* button) const {
        const QWidget* top = button->window();
        if (!m_window || top->windowHandle() != m_window)
            return false;
        const QRect now(button->mapTo(top, QPoint(0, 0)), button->size());
        const auto at = [&](const Stood& stood) { return stood.inWindow == now; };
        if (std::any_of(m_stood.begin(), m_stood.end(), [&](const Stood& stood) {
                return at(stood) && stood.tookPress && stood.button != button;
            }))
            return false;
        return std::any_of(m_stood.begin(), m_stood.end(), [&](const Stood& stood) {
            return at(stood) && (stood.button == button ||
                                 (stood.kind == button->metaObject() &&
                                  stood.name == button->accessibleName() && stood.text == button->text()));
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWindowType())
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The second press of a double click reaches the window before the double click itself: what
        // stood at the first press is what that double click is read against.
        if (mouse->button() != Qt::LeftButton || (mouse->flags() & Qt::MouseEventCreatedDoubleClick))
            return false;
        note(static_cast<QWindow*>(watched), mouse->position().toPoint());
        return false;
    }

private:
    struct Stood {
        // None once the button has gone.
        QAbstractButton* button;
        QRect inWindow;
        const QMetaObject* kind;
        QString name;
        QString text;
        // The first press landed on it.
        bool tookPress;
    };

    explicit PressWatch(QObject* parent) : QObject(parent) {}

    void note(QWindow* window, QPoint at) {
        m_window = window;
        m_stood.clear();
        const int reach = QGuiApplication::styleHints()->mouseDoubleClickDistance() + 1;
        for (QAbstractButton* button : m_buttons) {
            if (!button->isVisible())
                continue;
            QWidget* top = button->window();
            if (top->windowHandle() != window)
                continue;
            const QRect inWindow(button->mapTo(top, QPoint(0, 0)), button->size());
            if (!inWindow.adjusted(-reach, -reach, reach, reach).contains(at))
                continue;
            // The second press lands near the first: the button must be the one seen at its point nearest
            // the first, not one under a row or a cover that has gone since.
            const QPoint nearest(std::clamp(at.x(), inWindow.left(), inWindow.right()),
                                 std::clamp(at.y(), inWindow.top(), inWindow.bottom()));
            QWidget* under = top->childAt(nearest);
            if (under == button || button->isAncestorOf(under))
                m_stood.push_back({button, inWindow, button->metaObject(), button->accessibleName(),
                                   button->text(), inWindow.contains(at)});
        }
    }

    QSet<QAbstractButton*> m_buttons;
    QPointer<QWindow> m_window;
    std::vector<Stood> m_stood;
};

} // namespace

StrayPress::StrayPress(QAbstractButton* button) : QObject(button), m_button(button) {
    button->installEventFilter(this);
    if (PressWatch* watch = PressWatch::shared(true))
        watch->enroll(button);
}

StrayPress::~StrayPress() {
    if (PressWatch* watch = PressWatch::shared(false))
        watch->leave(m_button);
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
        const PressWatch* watch = PressWatch::shared(false);
        if (firstWasHere || (watch && watch->stoodStill(m_button)))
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
