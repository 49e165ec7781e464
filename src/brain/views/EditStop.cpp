#include "brain/views/EditStop.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <utility>

namespace nolvar {

namespace {

const char* const stopProperty = "nolvarEditStop";
const char* const keyProperty = "nolvarEditKey";

// A character typed on a stop rather than in an editor: a key without Ctrl, Alt or Meta whose text prints.
bool typesText(const QKeyEvent* key) {
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
}

// Whether `widget` is an editor: it takes text, from the keys or an input method, and is no stop.
bool editsText(const QWidget* widget) {
    return widget->testAttribute(Qt::WA_InputMethodEnabled) && !widget->property(stopProperty).toBool();
}

// The characters typed on a stop, held until the editor that the stop opens takes the keys, where they land
// in the order typed: the editor may come at once, or with the page built again a moment later. They are
// let go when the keys go to something else first. An input method's text (a dead key's or a compose
// sequence's accented letter, a word composed in an input method) is held and lands as it came.
class TypedAhead : public QObject {
public:
    static TypedAhead& shared() {
        static auto* held = new TypedAhead(qApp);
        return *held;
    }

    // Holds `key` for the editor that carries `editor` as its key, which is on its way.
    void holdFor(const QString& editor, const QKeyEvent* key) {
        if (editor != m_from)
            m_keys.clear();
        m_from = editor;
        m_keys.append(Typed{key->key(), key->modifiers(), key->text(), {}});
    }
    // Whether keys typed on `stop` are held for the editor it began, still on its way.
    bool holdsFor(const QWidget* stop) const {
        return !m_keys.isEmpty() && m_from == EditStop::keyAt(stop, nullptr);
    }
    // Holds `key`, typed on `stop`, and begins the stop's edit.
    void type(QWidget* stop, const QKeyEvent* key, const std::function<void()>& begin) {
        hold(stop, Typed{key->key(), key->modifiers(), key->text(), {}}, begin);
    }
    // Holds an input method's text, sent to `stop`, and begins the stop's edit.
    void type(QWidget* stop, const QInputMethodEvent* input, const std::function<void()>& begin) {
        hold(stop,
             Typed{0, Qt::NoModifier, input->commitString(),
                   Composed{input->preeditString(), input->attributes(), input->replacementStart(),
                            input->replacementLength()}},
             begin);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // What is typed in the editor itself comes after what was typed before it came.
        if (watched == m_editor &&
            (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod))
            flush(m_editor);
        return false;
    }

private:
    struct Composed {
        QString preedit;
        QList<QInputMethodEvent::Attribute> attributes;
        int replaceFrom = 0;
        int replaceLength = 0;
    };
    // A key, or an input method's text when `composed` is set.
    struct Typed {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::optional<Composed> composed;
    };

    void hold(QWidget* stop, Typed typed, const std::function<void()>& begin) {
        const QString from = EditStop::keyAt(stop, nullptr);
        if (from != m_from)
            m_keys.clear();
        m_from = from;
        m_keys.append(std::move(typed));
        m_beginning = true;
        begin();
        m_beginning = false;
        // An editor that took the keys at once has them once everything that follows the focus has seen
        // it; a stop that no key finds again can only hand them to such an editor.
        if (QWidget* now = QApplication::focusWidget(); takes(now))
            flush(now);
        else if (m_from.isEmpty())
            m_keys.clear();
    }

    explicit TypedAhead(QObject* parent) : QObject(parent) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (m_keys.isEmpty() || m_beginning)
                return;
            if (!takes(now))
                return;
            // After every other follower of this focus change.
            m_editor = now;
            now->installEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this, editor = QPointer<QWidget>(now)] {
                    if (editor && editor == m_editor)
                        flush(editor);
                },
                Qt::QueuedConnection);
        });
    }

    // Whether `now`, taking the keys, is the editor the held keys wait for; when it is anything else that
    // shows it is elsewhere, they are let go. The page itself holds the keys while it is built again.
    bool takes(QWidget* now) {
        if (m_keys.isEmpty())
            return false;
        if (!now) {
            m_keys.clear();
            return false;
        }
        const QString at = EditStop::keyAt(now, nullptr);
        const bool editor = editsText(now);
        if (editor && at == m_from)
            return true;
        if (editor || (!at.isEmpty() && at != m_from))
            m_keys.clear();
        return false;
    }

    void flush(QWidget* to) {
        if (m_editor)
            m_editor->removeEventFilter(this);
        m_editor = nullptr;
        QPointer<QWidget> editor(to);
        const QList<Typed> keys = std::exchange(m_keys, {});
        for (const Typed& copy : keys) {
            if (!editor)
                return;
            if (copy.composed) {
                QInputMethodEvent input(copy.composed->preedit, copy.composed->attributes);
                input.setCommitString(copy.text, copy.composed->replaceFrom, copy.composed->replaceLength);
                QCoreApplication::sendEvent(editor, &input);
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, copy.key, copy.modifiers, copy.text);
            QCoreApplication::sendEvent(editor, &press);
        }
    }

    QString m_from;
    QList<Typed> m_keys;
    bool m_beginning = false;
    QPointer<QWidget> m_editor;
};

class StopKeys : public QObject {
public:
    StopKeys(QWidget* stop, std::function<QString()> name, const QString& description,
             std::function<void()> begin)
        : QObject(stop), m_name(std::move(name)), m_description(description), m_begin(std::move(begin)) {
        stop->installEventFilter(this);
    }

    QString name() const { return m_name ? m_name() : QString(); }
    const QString& description() const { return m_description; }
    void begin() const {
        if (m_begin)
            m_begin();
    }

    static StopKeys* of(const QObject* stop) {
        for (QObject* child : stop->children())
            if (auto* keys = dynamic_cast<StopKeys*>(child))
                return keys;
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != parent())
            return false;
        // Text an input method made from the keys (an accented letter from a dead key or a compose
        // sequence, a composed word) begins the edit and lands in it as it came.
        if (event->type() == QEvent::InputMethod) {
            const auto* input = static_cast<QInputMethodEvent*>(event);
            if (input->commitString().isEmpty() && input->preeditString().isEmpty())
                return false;
            TypedAhead::shared().type(static_cast<QWidget*>(parent()), input, [this] { begin(); });
            return true;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* stop = static_cast<QWidget*>(parent());
        // Space presses the text as it presses a button: it begins the edit and types nothing. A space
        // after words typed while their editor is on its way is one of them.
        if (key->key() == Qt::Key_Space && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            !TypedAhead::shared().holdsFor(stop)) {
            if (!key->isAutoRepeat())
                begin();
            return true;
        }
        // A character typed on the text begins its edit and lands in it, the first one too.
        if (typesText(key)) {
            TypedAhead::shared().type(stop, key, [this] { begin(); });
            return true;
        }
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!plain || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
            return false;
        if (!key->isAutoRepeat())
            begin();
        return true;
    }

private:
    std::function<QString()> m_name;
    QString m_description;
    std::function<void()> m_begin;
};

class StopAccessible : public QAccessibleWidget {
public:
    explicit StopAccessible(QWidget* stop) : QAccessibleWidget(stop, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        const StopKeys* keys = StopKeys::of(widget());
        if (keys && t == QAccessible::Name)
            return keys->name();
        if (keys && t == QAccessible::Description)
            return keys->description();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (const StopKeys* keys = StopKeys::of(widget()); keys && widget()->isEnabled())
            keys->begin();
    }
};

QAccessibleInterface* stopFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType() || !object->property(stopProperty).toBool())
        return nullptr;
    return new StopAccessible(static_cast<QWidget*>(object));
}

// Whether nothing from `widget` up to `root` was hidden on purpose: a widget just added shows on the next
// turn of the loop.
bool shownOrToBe(const QWidget* widget, const QWidget* root) {
    for (const QWidget* up = widget; up; up = up == root ? nullptr : up->parentWidget())
        if (up->isHidden() && up->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    return true;
}

} // namespace

void EditStop::make(QWidget* stop, std::function<QString()> name, const QString& description,
                    std::function<void()> begin) {
    static const bool installed = [] {
        QAccessible::installFactory(stopFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Before anything asks for the stop's interface: the first one asked for is kept.
    stop->setProperty(stopProperty, true);
    new StopKeys(stop, std::move(name), description, std::move(begin));
    stop->setFocusPolicy(stop->focusPolicy() == Qt::ClickFocus ? Qt::StrongFocus : Qt::TabFocus);
    // Input methods (dead keys and compose sequences too) work on it, so what they make reaches the edit.
    stop->setAttribute(Qt::WA_InputMethodEnabled);
}

bool EditStop::holdFor(const QString& key, const QKeyEvent* typed) {
    if (key.isEmpty() || !typesText(typed))
        return false;
    TypedAhead::shared().holdFor(key, typed);
    return true;
}

void EditStop::setKey(QWidget* holder, const QString& key) {
    holder->setProperty(keyProperty, key);
}

QString EditStop::keyAt(const QWidget* widget, const QWidget* root) {
    for (const QWidget* up = widget; up && up != root; up = up->parentWidget())
        if (const QVariant key = up->property(keyProperty); key.isValid())
            return key.toString();
    return {};
}

QWidget* EditStop::find(const QWidget* root, const QString& key) {
    if (key.isEmpty() || !root)
        return nullptr;
    for (QWidget* holder : root->findChildren<QWidget*>()) {
        if (holder->property(keyProperty).toString() != key || !shownOrToBe(holder, root))
            continue;
        if (holder->property(stopProperty).toBool())
            return holder;
        for (QWidget* stop : holder->findChildren<QWidget*>())
            if (stop->property(stopProperty).toBool() && shownOrToBe(stop, holder))
                return stop;
        // A control of its own (a tick, a day picker) is found as it is.
        if (holder->focusPolicy() & Qt::TabFocus)
            return holder;
    }
    return nullptr;
}

void EditStop::focus(QWidget* stop) {
    if (!stop)
        return;
    if (stop->isVisible()) {
        stop->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    QTimer::singleShot(0, stop, [guard = QPointer<QWidget>(stop)] {
        if (guard && guard->isVisible())
            guard->setFocus(Qt::ShortcutFocusReason);
    });
}

} // namespace nolvar
