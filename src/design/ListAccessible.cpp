/*
 * Presents a ListView to assistive technologies as a tree of three levels: the list, its rows, and
 * the controls drawn inside a row. Qt asks the factory for the list, the list asks the view for
 * its row items, and a row builds its control items when a child is requested. Rows and controls
 * hold little more than a view pointer and position numbers, and read text, place and state from
 * the view at the time of the call. That is why they check first that the view and the row still
 * exist: a reader may keep an item after its row has gone.
 */
#include "design/ListAccessible.h"

#include "design/DrawnAccessible.h"
#include "design/ListView.h"
#include "design/MenuAnchor.h"

#include <QAbstractItemModel>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <optional>

namespace nolvar {

namespace {

// A control drawn in a row, as a button inside the row's item.
class RowControlAccessible : public DrawnAccessible {
public:
    RowControlAccessible(QAccessibleInterface* item, ListView* view, int row, int index)
        : DrawnAccessible(item), m_view(view), m_row(row), m_index(index) {}

    // Fetches the control afresh, and the other methods build on the result. It is empty once the
    // view is gone, the row is past the end, or the row has fewer controls than before: index 2 in
    // a row now left with two gives nothing, and isValid turns false.
    std::optional<ListView::RowControl> control() const {
        if (!m_view || m_row >= m_view->rowCount())
            return std::nullopt;
        const QList<ListView::RowControl> controls = m_view->rowControls(m_row);
        if (m_index >= controls.size())
            return std::nullopt;
        return controls.at(m_index);
    }

    bool isValid() const override { return control().has_value(); }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QString text(QAccessible::Text kind) const override {
        const auto shown = control();
        return shown && kind == QAccessible::Name ? shown->name : QString();
    }
    QRect rect() const override {
        const auto shown = control();
        if (!shown)
            return {};
        // The control's rect is in the view's coordinates; just the corner needs mapping, as the
        // size is the same on screen.
        return QRect(m_view->mapToGlobal(shown->rect.topLeft()), shown->rect.size());
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        const auto shown = control();
        if (!shown) {
            state.invalid = true;
            return state;
        }
        state.disabled = !shown->enabled;
        state.invisible = !m_view->isVisible();
        state.checkable = shown->checkable;
        state.checked = shown->checked;
        return state;
    }
    QStringList actionNames() const override {
        const auto shown = control();
        return shown && shown->enabled ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString& name) override {
        // The control is copied into a local here, so a press that changes the rows does not pull
        // it away while it runs.
        const auto shown = control();
        if (name == pressAction() && shown && shown->enabled && shown->press)
            shown->press();
    }

    int index() const { return m_index; }

private:
    QPointer<ListView> m_view;
    int m_row;
    int m_index;
};

// One row, known by its number alone. It does not follow a record: when the rows change, the view
// drops its items and makes others.
class ListItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ListItemAccessible(ListView* view, int row) : m_view(view), m_row(row) {}

    bool isValid() const override { return m_view && m_row < m_view->rowCount(); }
    // A row is no QObject, so Qt cannot find its item through an object; the view registers the
    // item and keeps its id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return m_view && m_view->window() ? m_view->window()->windowHandle() : nullptr;
    }
    // Qt hands out the same interface for the view while it is registered, which is what lets
    // indexOfChild in the list compare parents by pointer.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // The range was checked just above against the present controls, so the index given to a
        // new item is valid at that moment. The cast is needed because the control wants a parent
        // it may change, while this method is const.
        return m_controls.at(index, [&] {
            return new RowControlAccessible(const_cast<ListItemAccessible*>(this), m_view, m_row, index);
        });
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!isValid())
            return nullptr;
        const QList<ListView::RowControl> controls = m_view->rowControls(m_row);
        // The point comes in screen coordinates and the control rects are in the view's. Where two
        // controls overlap, the first one wins.
        const QPoint at = m_view->mapFromGlobal(QPoint(x, y));
        for (int k = 0; k < controls.size(); ++k)
            if (controls.at(k).rect.contains(at))
                return child(k);
        return nullptr;
    }
    int childCount() const override { return isValid() ? int(m_view->rowControls(m_row).size()) : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Controls of other rows have the same class and may have the same index, so the parent
        // has to match as well.
        if (const auto* control = dynamic_cast<const RowControlAccessible*>(child))
            return control->parent() == this ? control->index() : -1;
        return -1;
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text kind) const override {
        if (!isValid() || !m_view->model())
            return {};
        const QModelIndex index = m_view->model()->index(m_row, 0);
        if (kind == QAccessible::Name) {
            const QString text = index.data(Qt::AccessibleTextRole).toString();
            return text.isEmpty() ? index.data(Qt::DisplayRole).toString() : text;
        }
        if (kind == QAccessible::Description)
            return index.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        // itemRect already takes the scroll offset into account. The rect grows to whole pixels: a
        // row from 10.4 to 30.6 becomes 10 to 31, 21 high.
        const QRect local = m_view->itemRect(m_row).toAlignedRect();
        return QRect(m_view->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const bool enabled = m_view->isEnabledRow(m_row);
        state.focusable = enabled;
        state.selectable = enabled;
        state.selected = m_view->isSelectedRow(m_row);
        // hasKeys also holds while a field passes its keys to the list, so a row can be reported
        // as focused although the list itself has no focus.
        state.focused = m_view->currentRow() == m_row && m_view->hasKeys();
        state.invisible = !m_view->isVisible();
        // The visible region is also cut by the widgets around the list, so a row scrolled out of
        // an outer scroll area counts as off screen too.
        state.offscreen =
            !m_view->visibleRegion().boundingRect().intersects(m_view->itemRect(m_row).toAlignedRect());
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast must name the base: the action interface lies at another address than this
        // object, and a void pointer could not be corrected later.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid() || !m_view->isEnabledRow(m_row))
            return {};
        return {pressAction(), setFocusAction()};
    }
    void doAction(const QString& name) override {
        if (!isValid())
            return;
        if (name == pressAction()) {
            // activateRow ignores a disabled row, so no check is needed here.
            m_view->activateRow(m_row);
        } else if (name == setFocusAction()) {
            // The focus comes first. If the list gains it, focusInEvent queues the announcement
            // and the row set next is the one told; if it had it already, setCurrentRow tells at
            // once.
            m_view->setFocus(Qt::OtherFocusReason);
            m_view->setCurrentRow(m_row);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int row() const { return m_row; }

private:
    QPointer<ListView> m_view;
    int m_row;
    mutable DrawnChildren m_controls;
};

class ListViewAccessible : public QAccessibleWidget {
public:
    explicit ListViewAccessible(ListView* view) : QAccessibleWidget(view, QAccessible::List) {}

    ListView* view() const { return static_cast<ListView*>(widget()); }

    // The rows, then a row's menu while it is open.
    int childCount() const override { return MenuAnchor::childCount(view(), view()->rowCount()); }
    QAccessibleInterface* child(int index) const override {
        const int rows = view()->rowCount();
        // With 5 rows, indexes 0 to 4 are rows and 5 onwards go to MenuAnchor. A negative index
        // lands in rowInterface, which answers null.
        return index < rows ? view()->rowInterface(index) : MenuAnchor::child(view(), rows, index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (const auto* item = dynamic_cast<const ListItemAccessible*>(child))
            return item->parent() == this ? item->row() : -1;
        return MenuAnchor::indexOfChild(view(), view()->rowCount(), child);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Between rows rowAt gives -1, and rowInterface turns that into null.
        return view()->rowInterface(view()->rowAt(view()->mapFromGlobal(QPoint(x, y))));
    }
    QAccessibleInterface* focusChild() const override {
        if (!view()->hasKeys())
            return nullptr;
        return view()->rowInterface(view()->currentRow());
    }
};

QAccessibleInterface* listFactory(const QString& className, QObject* object) {
    // Qt tries the class names up the inheritance chain, so a class derived from ListView gets
    // this list too. Null lets Qt go on to other factories.
    if (className == QLatin1String("nolvar::ListView"))
        if (auto* view = qobject_cast<ListView*>(object))
            return new ListViewAccessible(view);
    return nullptr;
}

} // namespace

void ListAccessible::install() {
    // The initializer of a static local runs at the first call alone, so the constructor of
    // ListView can call this for each list.
    static const bool installed = [] {
        QAccessible::installFactory(listFactory);
        return true;
    }();
    (void)installed;
}

QAccessibleInterface* ListAccessible::rowFor(ListView* view, int row) {
    return new ListItemAccessible(view, row);
}

} // namespace nolvar
