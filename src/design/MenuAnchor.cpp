#include "design/MenuAnchor.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <mutex>

namespace nolvar {

namespace {

constexpr char anchorRole[] = "nolvarMenuAnchorRole";
constexpr char anchorMenu[] = "nolvarMenuAnchorMenu";
constexpr char anchorOpens[] = "nolvarMenuAnchorOpens";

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
        MenuAnchor::addState(widget(), s);
        return s;
    }
    int childCount() const override {
        return MenuAnchor::childCount(widget(), QAccessibleWidget::childCount());
    }
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        return index < own ? QAccessibleWidget::child(index) : MenuAnchor::child(widget(), own, index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const int own = QAccessibleWidget::childCount();
        const int index = MenuAnchor::indexOfChild(widget(), own, child);
        return index >= 0 ? index : QAccessibleWidget::indexOfChild(child);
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

// The button's tree says it is expanded, or no longer, and holds the popup, or no longer.
void expandedChanged(QWidget* button) {
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
    QAccessibleEvent reorder(button, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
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
    button->setProperty(anchorMenu, QVariant::fromValue(QPointer<QWidget>(popup)));
    // Gone from the tree as it hides.
    new PopupWatch(button, popup);
    if (popup->isVisible())
        expandedChanged(button);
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
