#pragma once

// A keyboard user's walk through a place: Tab from where the focus is until it comes back, then Shift+Tab the
// same way, with the keys sent to the real window; each stop is read as a screen reader reads it, over the
// accessibility bus (its name, role, states and extents). What the walk finds wrong comes back as lines:
//   - a trap: the focus sticks, or goes round a part of the place without coming back;
//   - Shift+Tab not walking the same stops backwards;
//   - a stop that is not shown (hidden, off the window, under another layer) or has no name or role;
//   - stops out of screen order: top to bottom, then leading to trailing, region after region (a place
//     names its regions in the order Tab goes through them: the content, then the sidebar);
//   - a control a mouse can work that Tab never reaches.
//
// The test's process needs the accessibility bus (OWN_BUS, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1).

#include "support/AccessibilityBus.h"
#include "support/Await.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace nolvar::test {

// One stop of the walk: what the bus says of the focused object, and which widget has the keys.
struct FocusStop {
    QPointer<QWidget> widget;
    // The widget and the name of its focused part tell stops apart (a list's row is its list's part).
    QString key;
    QString name;
    QString description;
    QString role;
    QList<quint32> states;
    QRect extents; // on the screen
    // The extents in the widget's own coordinates, read while it has the keys: the page scrolls as the
    // focus moves, so the screen's coordinates of two stops read at different times do not compare.
    QRect local;
    QString path;
    // What the pointer hits in the stop's middle while it has the keys, when that is not the stop.
    QString coveredBy;

    bool has(quint32 state) const {
        const qsizetype word = state / 32;
        return word < states.size() && (states.at(word) >> (state % 32)) & 1u;
    }
    // The stop as a failure names it.
    QString what() const {
        return QStringLiteral("\"%1\" (%2, %3)")
            .arg(name, role, widget ? QString::fromLatin1(widget->metaObject()->className()) : "gone");
    }
};

// A reader of the accessibility bus on a thread of its own, which the walk asks one thing at a time while
// the application's thread answers.
class BusReaderThread {
public:
    BusReaderThread() : m_thread([this] { run(); }) {}
    ~BusReaderThread() {
        {
            std::lock_guard guard(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    BusReaderThread(const BusReaderThread&) = delete;
    BusReaderThread& operator=(const BusReaderThread&) = delete;

    // Runs `job` with the bus and the application on the reader's thread while this one serves the bus;
    // false (and why, in `failure`) when the bus or the application could not be reached or it took too long.
    bool ask(const std::function<void(AccessibilityBus&, const AtspiNode&)>& job, QString& failure) {
        {
            std::lock_guard guard(m_lock);
            m_job = job;
            m_done = false;
        }
        m_wake.notify_all();
        const bool done = spinUntil(
            [&] {
                std::lock_guard guard(m_lock);
                return m_done;
            },
            90000);
        std::lock_guard guard(m_lock);
        failure = done ? m_failure : QStringLiteral("the bus gave no answer in time");
        return done && m_failure.isEmpty();
    }

private:
    void run() {
        std::unique_ptr<AccessibilityBus> bus;
        std::optional<AtspiNode> app;
        std::unique_lock lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || m_job; });
            if (m_stop)
                return;
            const auto job = std::move(m_job);
            m_job = nullptr;
            lock.unlock();
            QString failure;
            if (!bus)
                bus = AccessibilityBus::open(failure);
            if (bus && !app) {
                app = bus->application(m_application);
                if (!app)
                    failure = QStringLiteral("the application is not in the registry");
            }
            if (bus && app)
                job(*bus, *app);
            lock.lock();
            m_failure = failure;
            m_done = true;
        }
    }

    const QString m_application = QCoreApplication::applicationName();
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::function<void(AccessibilityBus&, const AtspiNode&)> m_job;
    bool m_done = false;
    bool m_stop = false;
    QString m_failure;
    std::thread m_thread;
};

struct WalkPlan {
    // Where the walk goes: the window, a dialog's card, a panel. The focus never leaves it.
    QPointer<QWidget> root;
    // The regions in the order Tab goes through them (the content, then the sidebar); stops in none come
    // after the last. Empty: the root is one region.
    QList<QPointer<QWidget>> regions;
    // Controls a mouse can work that need not be stops, each for a reason the test gives.
    std::function<bool(QWidget*)> exempt;
    // How far two stops may stand apart and still count as on one line, or one before the other, in pixels.
    int tolerance = 6;
    // A walk longer than this has not come back.
    int longest = 160;
};

class FocusWalk {
public:
    // AT-SPI states.
    static constexpr quint32 focusedState = 12;
    static constexpr quint32 showingState = 25;
    static constexpr quint32 visibleState = 30;

    // Walks from the control that has the keys (`start` first takes them, when given) and gives what is
    // wrong, one line each; empty when the walk is sound. `forward` is the walk Tab took.
    QStringList walk(const WalkPlan& plan, QWidget* start = nullptr) {
        m_plan = plan;
        m_failures.clear();
        forward.clear();
        backward.clear();
        if (start) {
            start->setFocus(Qt::TabFocusReason);
            spinUntil([&] { return start->hasFocus(); }, 5000);
        }
        QCoreApplication::processEvents();
        const QList<QPointer<QWidget>> workable = mouseControls();
        if (!QApplication::focusWidget() || !inRoot(QApplication::focusWidget())) {
            fail(QStringLiteral("the walk cannot start: the keys are with %1")
                     .arg(describe(QApplication::focusWidget())));
            return m_failures;
        }
        if (!go(true, forward) || !go(false, backward))
            return m_failures;
        checkBackward();
        checkStops();
        checkOrder();
        checkReach(workable);
        return m_failures;
    }

    // Reads what has the keys now as the walk reads a stop; false (and why, in `failure`) when nothing has
    // them or the bus gave no answer.
    bool readFocus(FocusStop& stop, QString& failure) {
        m_failures.clear();
        const bool ok = read(stop);
        failure = m_failures.join(QStringLiteral("; "));
        return ok;
    }

    // The names of the stops Tab took, for messages.
    QString forwardNames() const {
        QStringList names;
        for (const FocusStop& stop : forward)
            names.append(stop.name.isEmpty() ? QStringLiteral("<%1>").arg(stop.role) : stop.name);
        return names.join(QStringLiteral(" → "));
    }

    QList<FocusStop> forward;
    QList<FocusStop> backward;

    static QString describe(const QWidget* widget) {
        if (!widget)
            return QStringLiteral("nothing");
        return QStringLiteral("%1 \"%2\"")
            .arg(QString::fromLatin1(widget->metaObject()->className()), widget->accessibleName());
    }

private:
    void fail(const QString& line) { m_failures.append(line); }

    bool inRoot(const QWidget* widget) const {
        return widget && m_plan.root && (widget == m_plan.root || m_plan.root->isAncestorOf(widget));
    }

    // The accessible object that has the keys: the focus widget, or its focused part (a list's row).
    static QAccessibleInterface* focusedObject(QWidget* widget) {
        QAccessibleInterface* object = QAccessible::queryAccessibleInterface(widget);
        for (int depth = 0; object && depth < 8; ++depth) {
            QAccessibleInterface* part = object->focusChild();
            if (!part || part == object || !part->isValid() ||
                (part->object() && part->object() == object->object()))
                break;
            object = part;
        }
        return object;
    }

    // Reads the stop that has the keys now, over the bus.
    bool read(FocusStop& stop) {
        QWidget* widget = QApplication::focusWidget();
        stop.widget = widget;
        if (!widget) {
            fail(QStringLiteral("the keys went nowhere"));
            return false;
        }
        QAccessibleInterface* object = focusedObject(widget);
        if (!object) {
            fail(QStringLiteral("%1 has the keys and no accessible object").arg(describe(widget)));
            return false;
        }
        stop.path =
            QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(object));
        stop.key = QString::number(quintptr(widget), 16) + QLatin1Char('/') + object->text(QAccessible::Name);
        QString failure;
        const QString path = stop.path;
        const bool asked = m_reader.ask(
            [&stop, path](AccessibilityBus& bus, const AtspiNode& app) {
                const AtspiNode node{app.service, path};
                stop.name = bus.name(node);
                stop.description = bus.description(node);
                stop.role = bus.roleName(node);
                stop.states = bus.states(node);
                stop.extents = bus.extents(node);
            },
            failure);
        if (!asked) {
            fail(failure);
            return false;
        }
        // The bus is read while events run: what had the keys may have been rebuilt meanwhile.
        if (!stop.widget) {
            fail(QStringLiteral("what had the keys went while it was read"));
            return false;
        }
        stop.local = QRect(widget->mapFromGlobal(stop.extents.topLeft()), stop.extents.size());
        // What the pointer would hit in the middle of the stop: the stop, not a layer over it.
        QWidget* top = widget->window();
        const QRect shown = stop.extents.intersected(QRect(top->mapToGlobal(QPoint()), top->size()));
        QWidget* hit = shown.isEmpty() ? nullptr : top->childAt(top->mapFromGlobal(shown.center()));
        if (hit && hit != widget && !widget->isAncestorOf(hit) && !hit->isAncestorOf(widget) &&
            !covers(widget, hit))
            stop.coveredBy = describe(hit);
        return true;
    }

    // Presses Tab (or Shift+Tab) on the window with the keys until the first stop has them again.
    bool go(bool ahead, QList<FocusStop>& stops) {
        FocusStop first;
        if (!read(first))
            return false;
        stops.append(first);
        const char* key = ahead ? "Tab" : "Shift+Tab";
        for (int step = 0; step < m_plan.longest; ++step) {
            QWidget* had = QApplication::focusWidget();
            QWindow* window = had ? had->window()->windowHandle() : nullptr;
            if (!window) {
                fail(QStringLiteral("%1: the keys went to no window").arg(QLatin1String(key)));
                return false;
            }
            if (ahead)
                QTest::keyClick(window, Qt::Key_Tab);
            else
                QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
            FocusStop stop;
            if (!read(stop))
                return false;
            if (!inRoot(stop.widget)) {
                fail(QStringLiteral("%1 from %2 left the place for %3")
                         .arg(QLatin1String(key), stops.constLast().what(), describe(stop.widget)));
                return false;
            }
            if (stop.key == first.key)
                return true;
            if (stop.key == stops.constLast().key) {
                fail(QStringLiteral("a trap: %1 stays on %2").arg(QLatin1String(key), stop.what()));
                return false;
            }
            for (const FocusStop& before : stops)
                if (before.key == stop.key) {
                    fail(QStringLiteral("a trap: %1 goes round to %2 and never back to %3; went: %4")
                             .arg(QLatin1String(key), stop.what(), first.what(), names(stops)));
                    return false;
                }
            stops.append(stop);
        }
        fail(QStringLiteral("%1 never came back to %2 in %3 stops; went: %4")
                 .arg(QLatin1String(key), first.what())
                 .arg(m_plan.longest)
                 .arg(names(stops)));
        return false;
    }

    static QString names(const QList<FocusStop>& stops) {
        QStringList out;
        for (const FocusStop& stop : stops)
            out.append(stop.name.isEmpty() ? QStringLiteral("<%1>").arg(stop.role) : stop.name);
        return out.join(QStringLiteral(" → "));
    }

    // Shift+Tab walks the stops of Tab backwards.
    void checkBackward() {
        QStringList ahead;
        QStringList back;
        for (const FocusStop& stop : forward)
            ahead.append(stop.key);
        back.append(backward.constFirst().key);
        for (qsizetype i = backward.size() - 1; i > 0; --i)
            back.append(backward.at(i).key);
        if (ahead != back)
            fail(QStringLiteral("Shift+Tab does not go back the way Tab went: Tab %1; Shift+Tab %2")
                     .arg(names(forward), names(backward)));
    }

    // Each stop is shown, on top, named and has a role.
    void checkStops() {
        static const QStringList noRole{"", "invalid", "unknown", "filler", "redundant object"};
        const QRect screenOfRoot =
            m_plan.root ? QRect(m_plan.root->mapToGlobal(QPoint()), m_plan.root->size()) : QRect();
        for (const FocusStop& stop : forward) {
            if (stop.name.trimmed().isEmpty())
                fail(QStringLiteral("a stop without a name: %1 %2").arg(stop.what(), describe(stop.widget)));
            if (noRole.contains(stop.role))
                fail(QStringLiteral("a stop without a role: %1").arg(stop.what()));
            if (!stop.has(focusedState))
                fail(QStringLiteral("the reader is not told %1 has the focus").arg(stop.what()));
            if (!stop.has(showingState) || !stop.has(visibleState) || !stop.widget ||
                !stop.widget->isVisible())
                fail(QStringLiteral("a hidden stop: %1").arg(stop.what()));
            if (stop.extents.isEmpty() || !screenOfRoot.adjusted(-2, -2, 2, 2).intersects(stop.extents)) {
                fail(QStringLiteral("a stop off the place: %1 at %2,%3 %4x%5")
                         .arg(stop.what())
                         .arg(stop.extents.x())
                         .arg(stop.extents.y())
                         .arg(stop.extents.width())
                         .arg(stop.extents.height()));
                continue;
            }
            if (!stop.coveredBy.isEmpty())
                fail(QStringLiteral("a stop under another layer: %1 under %2")
                         .arg(stop.what(), stop.coveredBy));
        }
    }

    // Whether `hit` is a part of `widget` drawn over it (a field's box around its editor).
    static bool covers(QWidget* widget, QWidget* hit) {
        return widget->focusProxy() == hit || hit->focusProxy() == widget;
    }

    // One level of a stop's place: a rectangle in the coordinates of the scroll area's content it lies in
    // (the region's at the top), and the scroll area it stands for (none for the stop itself).
    struct Level {
        QRect rect;
        const QWidget* area = nullptr;
    };
    // Where a stop stands as the screen draws it unscrolled: a stop inside a scroll area stands where the
    // area stands among its neighbours, then where it stands in the area's content.
    QList<Level> placeOf(const FocusStop& stop, QWidget* region) const {
        QList<Level> levels;
        QWidget* widget = stop.widget;
        if (!widget)
            return levels;
        // `rect` is always in the coordinates of `at`.
        QRect rect = stop.local;
        const QWidget* area = nullptr;
        QWidget* at = widget;
        while (at && at != region) {
            QWidget* parent = at->parentWidget();
            auto* scroll = parent ? qobject_cast<QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
            if (scroll && parent == scroll->viewport()) {
                // `at` is the area's content: where the stop lies in it is one level; the area stands for it
                // among its neighbours above.
                levels.prepend({rect, area});
                area = scroll;
                rect = scroll->rect();
                at = scroll;
                continue;
            }
            rect.translate(at->pos());
            at = parent;
        }
        levels.prepend({rect, area});
        return levels;
    }

    int regionOf(const QWidget* widget) const {
        for (qsizetype i = 0; i < m_plan.regions.size(); ++i)
            if (m_plan.regions.at(i) &&
                (m_plan.regions.at(i) == widget || m_plan.regions.at(i)->isAncestorOf(widget)))
                return int(i);
        return int(m_plan.regions.size());
    }

    // Whether `a` is before `b` on the screen (or level with it): above it, or on its line and leading.
    bool before(const QRect& a, const QRect& b) const {
        const int t = m_plan.tolerance;
        const int line = std::max(t, std::min(a.height(), b.height()) / 2);
        if (std::abs(a.center().y() - b.center().y()) <= line ||
            (a.top() < b.bottom() && b.top() < a.bottom() && std::abs(a.top() - b.top()) <= t)) {
            const bool rtl = m_plan.root && m_plan.root->isRightToLeft();
            return rtl ? a.right() >= b.right() - t : a.left() <= b.left() + t;
        }
        return a.center().y() < b.center().y();
    }

    bool stopBefore(const FocusStop& a, const FocusStop& b) const {
        const int ra = regionOf(a.widget);
        const int rb = regionOf(b.widget);
        if (ra != rb)
            return ra < rb;
        // A control that holds others (a card a click opens, with its buttons) is read before what it holds.
        if (a.widget && b.widget && a.widget != b.widget) {
            if (a.widget->isAncestorOf(b.widget))
                return true;
            if (b.widget->isAncestorOf(a.widget))
                return false;
        }
        // Blocks side by side (two cards, a form beside its list) are read one after the other, the leading
        // first: the stops' own blocks under the parent they share.
        if (a.widget && b.widget && a.widget != b.widget) {
            QWidget* shared = a.widget->parentWidget();
            while (shared && !shared->isAncestorOf(b.widget))
                shared = shared->parentWidget();
            const auto blockOf = [shared](QWidget* widget) {
                while (widget && widget->parentWidget() != shared)
                    widget = widget->parentWidget();
                return widget;
            };
            QWidget* blockA = shared ? blockOf(a.widget) : nullptr;
            QWidget* blockB = shared ? blockOf(b.widget) : nullptr;
            if (blockA && blockB && blockA != blockB && !qobject_cast<QAbstractScrollArea*>(shared)) {
                const QRect ga = blockA->geometry();
                const QRect gb = blockB->geometry();
                const bool besides = (ga.right() < gb.left() || gb.right() < ga.left()) &&
                                     ga.top() < gb.bottom() && gb.top() < ga.bottom();
                if (besides)
                    return m_plan.root && m_plan.root->isRightToLeft() ? ga.left() > gb.left()
                                                                       : ga.left() < gb.left();
            }
        }
        QWidget* region = ra < m_plan.regions.size() ? m_plan.regions.at(ra).data() : m_plan.root.data();
        const QList<Level> pa = placeOf(a, region);
        const QList<Level> pb = placeOf(b, region);
        for (qsizetype i = 0; i < std::min(pa.size(), pb.size()); ++i) {
            if (pa.at(i).area && pa.at(i).area == pb.at(i).area)
                continue;
            return before(pa.at(i).rect, pb.at(i).rect);
        }
        return true;
    }

    // Tab goes round the stops in screen order: once round, it steps back only where it starts again.
    void checkOrder() {
        QStringList backs;
        const qsizetype n = forward.size();
        // Going round, Tab steps back once: from the last region to the first, the widest step back.
        qsizetype wrap = -1;
        int widest = -1;
        for (qsizetype i = 0; i < n; ++i) {
            const FocusStop& a = forward.at(i);
            const FocusStop& b = forward.at((i + 1) % n);
            if (!stopBefore(a, b) && regionOf(a.widget) - regionOf(b.widget) > widest) {
                widest = regionOf(a.widget) - regionOf(b.widget);
                wrap = i;
            }
        }
        for (qsizetype i = 0; i < n; ++i) {
            const FocusStop& a = forward.at(i);
            const FocusStop& b = forward.at((i + 1) % n);
            if (i != wrap && !stopBefore(a, b))
                backs.append(QStringLiteral("%1 then %2").arg(a.what(), b.what()));
        }
        if (!backs.isEmpty())
            fail(QStringLiteral("Tab goes against the screen's order %1 times: %2; the whole walk: %3")
                     .arg(backs.size())
                     .arg(backs.join(QStringLiteral("; ")), names(forward)));
    }

    // What a mouse can work: a shown, enabled control whose middle the pointer hits.
    QList<QPointer<QWidget>> mouseControls() const {
        QList<QPointer<QWidget>> out;
        if (!m_plan.root)
            return out;
        for (QWidget* widget : m_plan.root->findChildren<QWidget*>()) {
            if (!widget->isVisible() || !widget->isEnabled() || widget->size().isEmpty() ||
                widget->testAttribute(Qt::WA_TransparentForMouseEvents) || !isControl(widget))
                continue;
            if (m_plan.exempt && m_plan.exempt(widget))
                continue;
            QWidget* top = widget->window();
            const QPoint middle = widget->mapTo(top, widget->rect().center());
            QWidget* hit = top->childAt(middle);
            if (hit == widget || (hit && widget->isAncestorOf(hit)))
                out.append(widget);
        }
        return out;
    }

    static bool picks(const QAbstractItemView* view) {
        const QAbstractItemModel* model = view->model();
        const int rows = model ? model->rowCount(view->rootIndex()) : 0;
        for (int row = 0; row < rows; ++row)
            if (model->flags(model->index(row, 0, view->rootIndex())) & Qt::ItemIsSelectable)
                return true;
        return false;
    }

    static bool isControl(QWidget* widget) {
        if (qobject_cast<QScrollBar*>(widget))
            return false;
        if (auto* text = qobject_cast<QTextEdit*>(widget))
            return !text->isReadOnly() || text->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
            return !plain->isReadOnly();
        // A list with nothing to pick (only a line that says it is empty) is text.
        if (auto* view = qobject_cast<QAbstractItemView*>(widget))
            return picks(view);
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QAbstractSlider*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QTabBar*>(widget))
            return true;
        // A drawn control that shows the pointing hand over it.
        if (widget->testAttribute(Qt::WA_SetCursor) && widget->cursor().shape() == Qt::PointingHandCursor)
            return true;
        // A drawn control: it takes the focus from a click, and is neither a scroll area around others nor
        // text or a panel (those take a click's focus to select or to hold it).
        if (!(widget->focusPolicy() & Qt::ClickFocus) || qobject_cast<QAbstractScrollArea*>(widget) ||
            widget->focusProxy())
            return false;
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(widget);
        static const QList<QAccessible::Role> notControls{
            QAccessible::NoRole,    QAccessible::StaticText, QAccessible::Document,   QAccessible::Grouping,
            QAccessible::Pane,      QAccessible::Client,     QAccessible::Whitespace, QAccessible::Graphic,
            QAccessible::Separator, QAccessible::Section,    QAccessible::Window,     QAccessible::Dialog};
        return read && !notControls.contains(read->role());
    }

    // Every control a mouse can work is a stop (or gives its focus to one).
    void checkReach(const QList<QPointer<QWidget>>& workable) {
        QSet<const QWidget*> stops;
        for (const FocusStop& stop : forward)
            stops.insert(stop.widget);
        QStringList missed;
        for (const QPointer<QWidget>& control : workable) {
            if (!control)
                continue;
            QWidget* taker = control;
            while (taker->focusProxy())
                taker = taker->focusProxy();
            if (!stops.contains(taker))
                missed.append(describe(control));
        }
        if (!missed.isEmpty())
            fail(QStringLiteral("Tab never reaches %1; it went: %2")
                     .arg(missed.join(QStringLiteral(", ")), names(forward)));
    }

    WalkPlan m_plan;
    QStringList m_failures;
    BusReaderThread m_reader;
};

} // namespace nolvar::test
