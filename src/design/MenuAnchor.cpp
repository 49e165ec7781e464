#include "design/MenuAnchor.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <mutex>

namespace nolvar {

namespace {

constexpr char anchorRole[] = "nolvarMenuAnchorRole";
constexpr char anchorMenu[] = "nolvarMenuAnchorMenu";

class AnchorAccessible : public QAccessibleWidget {
public:
    AnchorAccessible(QWidget* button, QAccessible::Role role) : QAccessibleWidget(button, role) {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget()))
                text = button->text();
        return text;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.expandable = true;
        s.expanded = menu() != nullptr;
        s.collapsed = !s.expanded;
        return s;
    }
    int childCount() const override { return QAccessibleWidget::childCount() + (menu() ? 1 : 0); }
    QAccessibleInterface* child(int index) const override {
        if (QMenu* open = menu(); open && index == QAccessibleWidget::childCount())
            return QAccessible::queryAccessibleInterface(open);
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (QMenu* open = menu(); open && child && child->object() == open)
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }
    QStringList actionNames() const override {
        return QStringList(pressAction()) << QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            if (auto* button = qobject_cast<QAbstractButton*>(widget()); button && button->isEnabled())
                button->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QMenu* menu() const { return MenuAnchor::openMenu(widget()); }
};

QAccessibleInterface* anchorFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    const QVariant role = widget ? widget->property(anchorRole) : QVariant();
    if (!role.isValid())
        return nullptr;
    return new AnchorAccessible(widget, QAccessible::Role(role.toInt()));
}

} // namespace

void MenuAnchor::make(QWidget* button, QAccessible::Role role) {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(anchorFactory); });
    button->setProperty(anchorRole, int(role));
}

void MenuAnchor::popup(QWidget* button, QMenu* menu, const QPoint& at) {
    button->setProperty(anchorMenu, QVariant::fromValue(QPointer<QMenu>(menu)));
    const auto expanded = [button] {
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
        QAccessibleEvent reorder(button, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    };
    QObject::connect(menu, &QMenu::aboutToHide, button, [button, menu, expanded] {
        if (openMenu(button) == menu) {
            button->setProperty(anchorMenu, QVariant());
            expanded();
        }
    });
    menu->popup(at);
    expanded();
}

QMenu* MenuAnchor::openMenu(const QWidget* button) {
    if (!button)
        return nullptr;
    const QPointer<QMenu> menu = button->property(anchorMenu).value<QPointer<QMenu>>();
    return menu && menu->isVisible() ? menu.data() : nullptr;
}

} // namespace nolvar
