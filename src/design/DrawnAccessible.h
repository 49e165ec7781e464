#pragma once

#include <QAccessible>
#include <QHash>

namespace nolvar {

// What assistive technologies see of a part that a control draws rather than a widget (a button painted in a
// list row, a segment of a picker): an interface without an object or children of its own, inside the
// control's, that is pressed through its actions. Subclasses give its role, text, place, state and actions.
class DrawnAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit DrawnAccessible(QAccessibleInterface* parent) : m_parent(parent) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_parent->window(); }
    QAccessibleInterface* parent() const override { return m_parent; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QAccessibleInterface* m_parent; // owns this one
};

// The drawn parts a control's interface has handed out, by index: each is made and registered the first time
// it is asked for, and unregistered with the control's interface.
class DrawnChildren {
public:
    DrawnChildren() = default;
    ~DrawnChildren() {
        for (const QAccessible::Id id : std::as_const(m_ids))
            QAccessible::deleteAccessibleInterface(id);
    }
    DrawnChildren(const DrawnChildren&) = delete;
    DrawnChildren& operator=(const DrawnChildren&) = delete;

    template <typename Make> QAccessibleInterface* at(int index, Make make) {
        const auto known = m_ids.constFind(index);
        if (known != m_ids.cend())
            return QAccessible::accessibleInterface(*known);
        QAccessibleInterface* made = make();
        m_ids.insert(index, QAccessible::registerAccessibleInterface(made));
        return made;
    }

private:
    QHash<int, QAccessible::Id> m_ids;
};

} // namespace nolvar
