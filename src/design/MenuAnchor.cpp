#include "design/MenuAnchor.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <mutex>

namespace nolvar {

namespace {

constexpr char anchorRole[] = "nolvarMenuAnchorRole";
constexpr char anchorMenu[] = "nolvarMenuAnchorMenu";
constexpr char anchorOpens[] = "nolvarMenuAnchorOpens";
// On a popup: it has its place in a tree.
constexpr char anchored[] = "nolvarMenuAnchored";

class AnchorAccessible : public HoldsPopup<QAccessibleWidget> {
public:
    AnchorAccessible(QWidget* button, QAccessible::Role role) : HoldsPopup(button, role) {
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
        MenuAnchor::addState(widget(), s);
        return s;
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
};

// The button's tree holds the popup, or no longer, and a button that opens it says it is expanded, or no
// longer.
void expandedChanged(QWidget* button) {
    if (MenuAnchor::opensMenu(button)) {
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
    }
    QAccessibleEvent reorder(button, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

// A widget of the app's own that no factory reads otherwise (Qt would read it as a plain widget), read as
// Qt does, with the popup opened from it as its last child.
using HolderAccessible = HoldsPopup<QAccessibleWidget>;

// Asked last, for a class no factory read: the app's own widgets that are not windows. A widget being
// destroyed reads as a plain QWidget by then and is left to Qt, which makes nothing for it.
QAccessibleInterface* holderFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType() ||
        !QLatin1String(object->metaObject()->className()).startsWith(QLatin1String("nolvar::")))
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    return widget->isWindow() ? nullptr : new HolderAccessible(widget);
}

// Takes a popup out of its button's tree as it hides.
class PopupWatch : public QObject {
public:
    PopupWatch(QWidget* button, QWidget* popup) : QObject(popup), m_button(button) {
        popup->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Hide || watched != parent())
            return false;
        if (m_button && m_button->property(anchorMenu).value<QPointer<QWidget>>() == watched) {
            m_button->setProperty(anchorMenu, QVariant());
            expandedChanged(m_button);
        }
        deleteLater();
        return false;
    }

private:
    QPointer<QWidget> m_button;
};

QAccessibleInterface* anchorFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    const QVariant role = widget ? widget->property(anchorRole) : QVariant();
    if (!role.isValid())
        return nullptr;
    return new AnchorAccessible(widget, QAccessible::Role(role.toInt()));
}

} // namespace

void MenuAnchor::install() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(holderFactory); });
}

void MenuAnchor::make(QWidget* button, QAccessible::Role role) {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(anchorFactory); });
    button->setProperty(anchorRole, int(role));
    button->setProperty(anchorOpens, true);
}

void MenuAnchor::popup(QWidget* button, QMenu* menu, const QPoint& at) {
    anchor(button, menu);
    menu->popup(at);
    expandedChanged(button);
}

void MenuAnchor::anchor(QWidget* button, QWidget* popup) {
    button->setProperty(anchorOpens, true);
    hold(button, popup);
}

void MenuAnchor::hold(QWidget* holder, QWidget* popup) {
    holder->setProperty(anchorMenu, QVariant::fromValue(QPointer<QWidget>(popup)));
    popup->setProperty(anchored, true);
    // Gone from the tree as it hides.
    new PopupWatch(holder, popup);
    if (popup->isVisible())
        expandedChanged(holder);
}

void MenuAnchor::adopt(QMenu* menu) {
    if (!menu || !menu->isWindow() || menu->property(anchored).toBool())
        return;
    const QList<QObject*> holders = menu->menuAction()->associatedObjects();
    if (std::any_of(holders.begin(), holders.end(),
                    [](const QObject* o) {
                        return qobject_cast<const QMenu*>(o) || qobject_cast<const QMenuBar*>(o);
                    }) ||
        qobject_cast<QMenu*>(menu->parentWidget()) || qobject_cast<QMenuBar*>(menu->parentWidget()))
        return;
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(menu);
    if (!item)
        return;
    // Its place is the first widget up from where it was opened whose tree lists it (Qt's own text fields
    // and item views list no popups: the widget around one does).
    for (QWidget* up = menu->parentWidget(); up; up = up->parentWidget()) {
        const QVariant before = up->property(anchorMenu);
        up->setProperty(anchorMenu, QVariant::fromValue(QPointer<QWidget>(menu)));
        QAccessibleInterface* place = QAccessible::queryAccessibleInterface(up);
        const int count = place ? place->childCount() : 0;
        if (count > 0 && place->child(count - 1) == item) {
            hold(up, menu);
            return;
        }
        up->setProperty(anchorMenu, before);
    }
}

bool MenuAnchor::opensMenu(const QWidget* button) {
    return button && button->property(anchorOpens).toBool();
}

void MenuAnchor::addState(const QWidget* button, QAccessible::State& state) {
    if (!opensMenu(button))
        return;
    state.hasPopup = true;
    state.expandable = true;
    state.expanded = openPopup(button) != nullptr;
    state.collapsed = !state.expanded;
}

int MenuAnchor::childCount(const QWidget* button, int own) {
    return own + (openPopup(button) ? 1 : 0);
}

QAccessibleInterface* MenuAnchor::child(const QWidget* button, int own, int index) {
    QWidget* open = openPopup(button);
    return open && index == own ? QAccessible::queryAccessibleInterface(open) : nullptr;
}

int MenuAnchor::indexOfChild(const QWidget* button, int own, const QAccessibleInterface* child) {
    QWidget* open = openPopup(button);
    return open && child && child->object() == open ? own : -1;
}

QMenu* MenuAnchor::openMenu(const QWidget* button) {
    return qobject_cast<QMenu*>(openPopup(button));
}

QWidget* MenuAnchor::openPopup(const QWidget* button) {
    if (!button)
        return nullptr;
    const QPointer<QWidget> popup = button->property(anchorMenu).value<QPointer<QWidget>>();
    return popup && popup->isVisible() ? popup.data() : nullptr;
}

} // namespace nolvar
