/*
 * Keeps decorating widgets out of the accessibility tree by means of a dynamic property. Setting
 * it also installs, once per process, a factory that answers for widgets carrying the property
 * with an interface that has no text and no children. Qt caches interfaces, so one built earlier
 * is dropped for the factory to replace.
 */
#include "design/Decorative.h"

#include <QAccessibleWidget>
#include <QWidget>

#include <mutex>

namespace nolvar {

namespace {

const char* const decorativeProperty = "nolvarDecorative";

class DecorativeAccessible : public QAccessibleWidget {
public:
    explicit DecorativeAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

// The property decides, not the class name, so a widget of any class can be marked; null lets Qt
// go on to its other factories.
QAccessibleInterface* decorativeFactory(const QString&, QObject* object) {
    if (object && object->isWidgetType() && object->property(decorativeProperty).toBool())
        return new DecorativeAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void setDecorative(QWidget* widget) {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(decorativeFactory); });
    widget->setProperty(decorativeProperty, true);
    // An interface made before the mark (a widget's construction can make one) gives way to the new one.
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(widget);
    // The query above makes an interface if none exists, by then already the decorative kind; the
    // cast keeps that one, so marking twice discards nothing.
    if (existing && !dynamic_cast<DecorativeAccessible*>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

bool isDecorative(const QWidget* widget) {
    return widget && widget->property(decorativeProperty).toBool();
}

} // namespace nolvar
