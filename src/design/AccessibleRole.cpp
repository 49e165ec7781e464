#include "design/AccessibleRole.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QWidget>

#include <mutex>

namespace nolvar {

namespace {

const char* const roleProperty = "nolvarAccessibleRole";

// Reads the role from the widget each time, so a role given again (a notification turning into a plain
// line) takes effect on an interface already made.
class RoleAccessible : public QAccessibleWidget {
public:
    RoleAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::Role role() const override {
        const QVariant role = widget() ? widget()->property(roleProperty) : QVariant();
        return role.isValid() ? QAccessible::Role(role.toInt()) : QAccessibleWidget::role();
    }
};

// Turns its widget's notification role into the plain one at the widget's first hide.
class ToldOnce : public QObject {
public:
    ToldOnce(QWidget* widget, QAccessible::Role after) : QObject(widget), m_after(after) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched == parent()) {
            auto* widget = static_cast<QWidget*>(watched);
            setAccessibleRole(widget, m_after);
            // A reader keeps an object's role once read, and the bridge has no way to say it changed: the
            // plain line is an object of its own from now on, so showing again (moved by a rebuild) is not
            // heard as the notification it was.
            if (QAccessibleInterface* told = QAccessible::queryAccessibleInterface(widget))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(told));
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QAccessible::Role m_after;
};

QAccessibleInterface* roleFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(roleProperty);
    if (!role.isValid())
        return nullptr;
    return new RoleAccessible(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
}

} // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(roleFactory); });
    widget->setProperty(roleProperty, int(role));
    // An interface made before the mark gives way to the new one.
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(widget);
    if (existing && !dynamic_cast<RoleAccessible*>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

void tellOnce(QWidget* widget, QAccessible::Role after) {
    setAccessibleRole(widget, QAccessible::Notification);
    new ToldOnce(widget, after);
}

} // namespace nolvar
