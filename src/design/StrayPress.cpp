#include "design/StrayPress.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QStyleHints>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <vector>

namespace nolvar {

namespace {

// How many widgets a part may hold for its words to be read: a row's few, not a page's.
constexpr int wordReach = 200;

// Adds what `part` says to `words`, and what its parts say, bar its buttons (a press changes a button's
// name: "Keep" turns "Kept") and the part `skip`; false once more than `reach` widgets were read.
bool gatherWords(const QWidget* part, const QWidget* skip, QSet<QString>& words, int& reach) {
    if (--reach < 0)
        return false;
    if (!qobject_cast<const QAbstractButton*>(part)) {
        if (!part->accessibleName().isEmpty())
            words.insert(part->accessibleName());
        if (const auto* label = qobject_cast<const QLabel*>(part); label && !label->text().isEmpty())
            words.insert(label->text());
    }
    for (const QObject* child : part->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (!widget || widget == skip || widget->isWindow() || widget->isHidden() ||
            qobject_cast<const QAbstractButton*>(widget))
            continue;
        if (!gatherWords(widget, nullptr, words, reach))
            return false;
    }
    return true;
}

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

    void enroll(QAbstractButton* button) { m_buttons.insert(button, ++m_made); }
    // A button that goes keeps its place in the notes: one made again just like it stands for it.
    void leave(QAbstractButton* button) {
        m_buttons.remove(button);
        for (Stood& stood : m_stood)
            if (stood.button == button)
                stood.button = nullptr;
    }

    // Whether `button` stood where it is now, on top, when the last first press came, or was made again
    // there just as it stood (a rating rebuilds an answer's icons). At the place of the button that took
    // the first press, another is what a reloaded list brings.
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
            return at(stood) && (stood.button == button || madeAgainAs(stood, button));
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
    // One of the parts a button stood in, from its parent up to its window.
    struct Part {
        QPointer<QWidget> widget;
        const QMetaObject* kind;
        // What it said, bar buttons; none when it held too much to read.
        std::optional<QSet<QString>> words;
    };

    struct Stood {
        // None once the button has gone.
        QAbstractButton* button;
        QRect inWindow;
        const QMetaObject* kind;
        QString name;
        QString text;
        // The first press landed on it.
        bool tookPress;
        std::vector<Part> parts;
    };

    explicit PressWatch(QObject* parent) : QObject(parent) {}

    static std::vector<Part> partsAround(QAbstractButton* button) {
        std::vector<Part> parts;
        QSet<QString> words;
        int reach = wordReach;
        bool read = true;
        const QWidget* below = button;
        for (QWidget* part = button->parentWidget(); part;
             part = part->isWindow() ? nullptr : part->parentWidget()) {
            read = read && gatherWords(part, below, words, reach);
            parts.push_back({part, part->metaObject(), read ? std::optional(words) : std::nullopt});
            below = part;
        }
        return parts;
    }

    // Whether `button` is the one that stood at `stood` made again: of the same kind, name and text, made
    // since the first press while that one is gone, in the same part of the window. The parts around it
    // that went meanwhile were made again alike (of the same kind, saying at least what they said) up to one
    // that stayed, which holds it now. Another row's button that came to the place (its row moved up, or the
    // list made again without the pressed row) is not: it stood elsewhere, or the row around it says other
    // words.
    bool madeAgainAs(const Stood& stood, QAbstractButton* button) const {
        if (stood.kind != button->metaObject() || stood.name != button->accessibleName() ||
            stood.text != button->text())
            return false;
        if (m_buttons.value(button) <= m_madeAtPress || (stood.button && stood.button->isVisible()))
            return false;
        const auto says = [](QWidget* part, const std::optional<QSet<QString>>& words) {
            if (!words)
                return false;
            QSet<QString> now;
            int reach = wordReach;
            return gatherWords(part, nullptr, now, reach) && now.contains(*words);
        };
        QWidget* up = button->parentWidget();
        for (const Part& part : stood.parts) {
            if (!up)
                return false;
            if (part.widget && part.widget->isVisible())
                return part.widget == up;
            if (up->metaObject() != part.kind || !says(up, part.words))
                return false;
            up = up->isWindow() ? nullptr : up->parentWidget();
        }
        return false;
    }

    void note(QWindow* window, QPoint at) {
        m_window = window;
        m_madeAtPress = m_made;
        m_stood.clear();
        const int reach = QGuiApplication::styleHints()->mouseDoubleClickDistance() + 1;
        for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
            QAbstractButton* button = it.key();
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
                                   button->text(), inWindow.contains(at), partsAround(button)});
        }
    }

    // Each button and when it was made, counted in buttons.
    QHash<QAbstractButton*, quint64> m_buttons;
    quint64 m_made = 0;
    // The count at the last first press: a button counted after it was made since.
    quint64 m_madeAtPress = 0;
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

#include "moc_StrayPress.cpp"
