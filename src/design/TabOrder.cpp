#include "design/TabOrder.h"

#include "design/Outset.h"

#include <QChildEvent>
#include <QGridLayout>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace nolvar {

namespace {

// Whether Tab stops at `widget` itself: a widget with a focus proxy hands its keys on.
bool stopsTab(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

// Whether `widget` takes the keys only when given them (a line that says how a change goes): Tab passes it
// by, yet walks on from it, so it stands where it is drawn too.
bool holdsKeysOnly(const QWidget* widget) {
    return widget->focusPolicy() == Qt::ClickFocus && !widget->focusProxy();
}

// The editor a field's box hands its keys to, when it is inside the box: Tab stops at the box too, so the
// box and what it holds move as one (QWidget::setTabOrder moves them so).
const QWidget* compoundProxy(const QWidget* widget) {
    const QWidget* proxy = widget->focusProxy();
    while (proxy && proxy->focusProxy())
        proxy = proxy->focusProxy();
    return proxy && widget->isAncestorOf(proxy) && (proxy->focusPolicy() & Qt::TabFocus) ? proxy : nullptr;
}

void layoutWidgets(QLayout* layout, QList<QWidget*>& out) {
    QList<int> items;
    for (int i = 0; i < layout->count(); ++i)
        items.append(i);
    // A grid keeps its items in the order they were added; it draws them row by row.
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        const auto cell = [grid](int index) {
            int row = 0;
            int column = 0;
            int rows = 0;
            int columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            return std::pair(row, column);
        };
        std::stable_sort(items.begin(), items.end(), [&](int a, int b) { return cell(a) < cell(b); });
    }
    for (const int i : std::as_const(items)) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget())
            out.append(widget);
        else if (QLayout* inner = item->layout())
            layoutWidgets(inner, out);
    }
}

// Each widget of `window`'s Tab chain and its place in it, from the window round.
QHash<const QWidget*, int> chainPlaces(QWidget* window) {
    QHash<const QWidget*, int> places;
    int at = 0;
    QWidget* widget = window;
    do {
        places.insert(widget, at++);
        widget = widget->nextInFocusChain();
    } while (widget && widget != window);
    return places;
}

// Where a part's stops stand as drawn: `chain` gives the place of each widget in the window's chain,
// `adopted` the contents of Outsets laid in an ancestor, which stand where their holder does.
struct Walk {
    QHash<const QWidget*, int> chain;
    QSet<const QWidget*> adopted;
    QList<QWidget*> out;
    // Widgets that hold the keys only when given them are placed too.
    bool holders = false;

    void child(QWidget* widget) {
        if (widget->isWindow())
            return;
        if (const QWidget* proxy = compoundProxy(widget)) {
            // Qt moves such a box with the stops that follow its editor; one drawn before the editor (a
            // token's button ahead of the text) would be left behind, so its stops are then ordered one by
            // one.
            const qsizetype from = out.size();
            children(widget);
            const bool proxyFirst =
                from == out.size() || out.at(from) == proxy || out.at(from)->isAncestorOf(proxy);
            if (proxyFirst) {
                out.resize(from);
                out.append(widget);
            }
            return;
        }
        if (stopsTab(widget) || (holders && holdsKeysOnly(widget)))
            out.append(widget);
        children(widget);
        if (auto* outset = qobject_cast<Outset*>(widget);
            outset && outset->content() && outset->content()->parentWidget() != outset)
            child(outset->content());
    }

    void children(QWidget* widget) {
        QList<QWidget*> laidOut;
        if (QLayout* layout = widget->layout())
            layoutWidgets(layout, laidOut);
        QList<QWidget*> loose;
        for (QObject* object : widget->children())
            if (auto* c = qobject_cast<QWidget*>(object); c && !laidOut.contains(c) && !adopted.contains(c))
                loose.append(c);
        std::stable_sort(loose.begin(), loose.end(), [this](const QWidget* a, const QWidget* b) {
            return chain.value(a, -1) < chain.value(b, -1);
        });
        for (QWidget* c : laidOut + loose)
            if (c->parentWidget() == widget)
                child(c);
    }
};

// Orders a part again whenever a widget joins it, after the events in hand (a row is filled after it is
// made).
class TabOrderKeeper : public QObject {
public:
    static constexpr const char* name = "nolvar-tab-order-keeper";

    explicit TabOrderKeeper(QWidget* root) : QObject(root), m_root(root) {
        setObjectName(QLatin1String(name));
        order();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded &&
            static_cast<QChildEvent*>(event)->child()->isWidgetType() && !m_pending) {
            m_pending = true;
            QMetaObject::invokeMethod(this, &TabOrderKeeper::order, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void order() {
        m_pending = false;
        if (!m_root)
            return;
        // Installing again only moves the filter to the front: each widget has it once.
        m_root->installEventFilter(this);
        for (QWidget* widget : m_root->findChildren<QWidget*>())
            widget->installEventFilter(this);
        orderTabsAsDrawn(m_root);
    }

    QPointer<QWidget> m_root;
    bool m_pending = false;
};

} // namespace

namespace {

QList<QWidget*> drawn(QWidget* root, bool holders) {
    if (!root)
        return {};
    Walk walk;
    walk.holders = holders;
    walk.chain = chainPlaces(root->window());
    for (const Outset* outset : root->findChildren<Outset*>())
        if (outset->content() && outset->content()->parentWidget() != outset)
            walk.adopted.insert(outset->content());
    walk.children(root);
    return walk.out;
}

} // namespace

QList<QWidget*> drawnTabStops(QWidget* root) {
    return drawn(root, false);
}

void orderTabsAsDrawn(QWidget* root) {
    if (!root)
        return;
    // A line given the keys, made after the rest, would send Tab on from the chain's end (the sidebar's
    // first control): it stands where it is drawn, among the stops.
    const QList<QWidget*> stops = drawn(root, true);
    if (stops.isEmpty())
        return;
    // The stop before the part: the nearest before `root` in the chain that is neither in it nor a window.
    QWidget* before = nullptr;
    for (QWidget* widget = root->previousInFocusChain(); widget && widget != root;
         widget = widget->previousInFocusChain()) {
        if (!widget->isWindow() && !root->isAncestorOf(widget) && stopsTab(widget) &&
            !widget->isAncestorOf(root)) {
            before = widget;
            break;
        }
    }
    for (QWidget* stop : stops) {
        if (before)
            QWidget::setTabOrder(before, stop);
        before = stop;
    }
    // A part that hands its keys up to the control holding it (a text box's or a list's viewport) is a stop
    // for Shift+Tab, which lands on the control. Moving the control leaves such a part where it was, so it
    // goes right after the control. Qt moves no widget that takes no focus: the part takes it for the move.
    for (QWidget* part : root->findChildren<QWidget*>()) {
        QWidget* holder = part->focusProxy();
        if (!holder || !holder->isAncestorOf(part) || !stopsTab(holder) || holder->nextInFocusChain() == part)
            continue;
        const Qt::FocusPolicy policy = part->focusPolicy();
        // Without the proxy first: a proxied widget's policy would go to its proxy too.
        part->setFocusProxy(nullptr);
        part->setFocusPolicy(Qt::TabFocus);
        QWidget::setTabOrder(holder, part);
        part->setFocusPolicy(policy);
        part->setFocusProxy(holder);
    }
}

void keepTabsAsDrawn(QWidget* root) {
    if (root && !root->findChild<QObject*>(QLatin1String(TabOrderKeeper::name), Qt::FindDirectChildrenOnly))
        new TabOrderKeeper(root);
}

} // namespace nolvar
