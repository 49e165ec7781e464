#include "brain/views/EditStop.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace nolvar {

namespace {

const char* const stopProperty = "nolvarEditStop";
const char* const keyProperty = "nolvarEditKey";

// What a stop does and says, kept as the stop's child; it takes the keys that begin an edit.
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
        if (watched != parent() || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!plain ||
            (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Space))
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
