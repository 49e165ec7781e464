/*
 * Presents the tabs a control paints itself to screen readers as a page tab list. The factory
 * gives a list interface to widgets that also derive from DrawnTabList, and that interface makes
 * one child per tab when asked. Labels, rectangles and the choice are read from the control at
 * each question, so none of them can go stale here. The two tell functions work the other way,
 * sending the control's changes out as events on those same children. The factory must be
 * installed before a control's interface is first asked for, since Qt keeps the one it made.
 */
#include "design/DrawnTabList.h"

#include "design/DrawnAccessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <mutex>

namespace nolvar {

namespace {

// One tab, known only by its position: when the control's tabs change, this object describes
// whatever now stands at its index. If 4 tabs shrink to 3, the one at index 3 turns invalid, and
// valid again should a fourth return.
class TabAccessible : public DrawnAccessible {
public:
    TabAccessible(QAccessibleInterface* parent, QWidget* control, DrawnTabList* tabs, int index)
        : DrawnAccessible(parent), m_control(control), m_tabs(tabs), m_index(index) {}

    // The guarded pointer is tested first: m_tabs is a plain pointer into the same object and does
    // not turn null when the control goes.
    bool isValid() const override { return m_control && m_index < m_tabs->tabCount(); }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QString text(QAccessible::Text kind) const override {
        return isValid() && kind == QAccessible::Name ? m_tabs->tabLabel(m_index) : QString();
    }
    QRect rect() const override {
        if (!isValid())
            return {};
        // Readers want screen coordinates. Only the corner is mapped and the size is kept: a tab
        // at (40, 0) in a control whose origin is at (100, 200) on screen is reported at (140,
        // 200).
        const QRect local = m_tabs->tabRect(m_index);
        return QRect(m_control->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.selected = m_tabs->chosenTab() == m_index;
        state.focusable = m_control->focusPolicy() != Qt::NoFocus;
        // The keyboard focus belongs to the control as a whole, so the chosen tab stands in for
        // it.
        state.focused = state.selected && m_control->hasFocus();
        state.disabled = !m_control->isEnabled();
        state.invisible = !m_control->isVisible();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // A press may be asked for after the tab has gone or while the control is disabled; it is
        // then dropped.
        if (name == pressAction() && isValid() && m_control->isEnabled())
            m_tabs->pressTab(m_index);
    }

    int index() const { return m_index; }

private:
    QPointer<QWidget> m_control;
    DrawnTabList* m_tabs; // the control itself
    int m_index;
};

// Replaces the child widgets that QAccessibleWidget would list with the drawn tabs, so count,
// lookup by index and lookup by point all speak of the same children.
class TabListAccessible : public QAccessibleWidget {
public:
    TabListAccessible(QWidget* control, DrawnTabList* tabs)
        : QAccessibleWidget(control, QAccessible::PageTabList), m_tabs(tabs) {}

    int childCount() const override { return m_tabs->tabCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // The range check above keeps an index without a tab from being made and registered. The
        // const_cast is needed because this method is const while a child holds a non-const
        // parent.
        return m_children.at(index, [&] {
            return new TabAccessible(const_cast<TabListAccessible*>(this), widget(), m_tabs, index);
        });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // A tab of another list has the right type but a different parent, and gets -1.
        if (const auto* tab = dynamic_cast<const TabAccessible*>(child))
            return tab->parent() == this ? tab->index() : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (m_tabs->tabRect(i).contains(at))
                return child(i);
        return nullptr;
    }
    // With no tab chosen, chosenTab() is -1, which child() answers with null.
    QAccessibleInterface* focusChild() const override {
        return widget()->hasFocus() ? child(m_tabs->chosenTab()) : nullptr;
    }

private:
    DrawnTabList* m_tabs; // the control itself
    // Mutable because child() is const yet fills it on first request.
    mutable DrawnChildren m_children;
};

QAccessibleInterface* tabListFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    // A cast sideways from QObject to an unrelated base, which works at run time because the
    // control derives from both. Null tells Qt that this factory does not handle the object.
    auto* tabs = dynamic_cast<DrawnTabList*>(object);
    return tabs ? new TabListAccessible(static_cast<QWidget*>(object), tabs) : nullptr;
}

} // namespace

void DrawnTabList::install() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(tabListFactory); });
}

// Call it after the control has updated its choice, once for each tab concerned: going from tab 1
// to tab 2, both calls send a selection event, but only the one for 2 finds its tab selected and
// sends the focus event.
void DrawnTabList::tellChosen(QWidget* control, int index) {
    if (index < 0 || !QAccessible::isActive())
        return;
    QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(control)->child(index);
    if (!tab)
        return;
    // The desktop's bridge passes on a change of selection as the tab's new selected state; a state change
    // it drops.
    QAccessibleEvent event(tab, QAccessible::Selection);
    QAccessible::updateAccessibility(&event);
    // A reader on the control hears the tab the arrows moved to.
    if (control->hasFocus() && tab->state().selected) {
        QAccessibleEvent focus(tab, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void DrawnTabList::tellFocused(QWidget* control) {
    if (!QAccessible::isActive())
        return;
    // Qt tells readers the list itself took the focus once the focus event is over: its chosen tab is told
    // after that, so a reader that Tab brought here hears which tab is chosen.
    QPointer<QWidget> guarded(control);
    QMetaObject::invokeMethod(
        control,
        [guarded] {
            // Checked again because the call is queued: by now the control may be deleted, the
            // focus elsewhere or the reader gone.
            if (!guarded || !guarded->hasFocus() || !QAccessible::isActive())
                return;
            auto* tabs = dynamic_cast<DrawnTabList*>(guarded.data());
            QAccessibleInterface* list = QAccessible::queryAccessibleInterface(guarded);
            QAccessibleInterface* tab = tabs && list ? list->child(tabs->chosenTab()) : nullptr;
            if (!tab)
                return;
            QAccessibleEvent focus(tab, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        },
        Qt::QueuedConnection);
}

} // namespace nolvar
