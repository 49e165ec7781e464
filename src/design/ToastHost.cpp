#include "design/ToastHost.h"

#include "design/Appearance.h"
#include "design/DialogHost.h"
#include "design/MButton.h"
#include "design/ShadowToken.h"
#include "design/ToastRow.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace nolvar {

namespace {

// Every host, first made first, and the host each toast that shows was given to.
QList<ToastHost*> hosts;
QHash<QUuid, QPointer<ToastHost>> givenTo;

} // namespace

ToastHost::ToastHost(QWidget* window, std::shared_ptr<Scheduler> scheduler)
    : QWidget(window), m_scheduler(std::move(scheduler)) {
    hosts.append(this);
    window->installEventFilter(this);
    setAccessibleName(tr("Notifications"));
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now && isAncestorOf(now) && old && !isAncestorOf(old))
            m_keysBefore = KeySpot::of(old);
    });
}

ToastHost::~ToastHost() {
    hosts.removeOne(this);
}

ToastHost* ToastHost::hostFor(const QUuid& id) const {
    if (!m_source)
        return const_cast<ToastHost*>(this);
    if (ToastHost* given = givenTo.value(id); given && given->m_source == m_source)
        return given;
    // Where the user is: the active window's host, else the first whose window shows.
    ToastHost* chosen = nullptr;
    for (ToastHost* host : std::as_const(hosts)) {
        if (host->m_source != m_source || !host->window()->isVisible() || host->m_handingOver)
            continue;
        if (host->window() == QApplication::activeWindow()) {
            chosen = host;
            break;
        }
        if (!chosen)
            chosen = host;
    }
    if (!chosen)
        chosen = const_cast<ToastHost*>(this);
    givenTo.insert(id, chosen);
    return chosen;
}

ToastRow* ToastHost::row(const QUuid& id) const {
    for (ToastRow* r : m_rows)
        if (r->item().id == id && !r->isLeaving())
            return r;
    return nullptr;
}

void ToastHost::setItems(const QList<ToastItem>& items) {
    m_items = items;
    // Rows whose toast is gone leave; new toasts get rows after the ones they follow.
    for (ToastRow* r : m_rows) {
        if (r->isLeaving() || items.contains(r->item()))
            continue;
        const bool hadKeys = r->isAncestorOf(QApplication::focusWidget());
        r->leave();
        if (hadKeys)
            giveKeysBack(r->item().id);
        m_keysAtShow.remove(r->item().id);
        givenTo.remove(r->item().id);
        QPointer<ToastRow> guard(r);
        m_scheduler->schedule(leaveMs, [this, guard] {
            if (guard)
                drop(guard);
        });
    }
    // Toasts only ever join at the end, so the rows keep their order and new ones follow them.
    QList<ToastRow*> ordered = m_rows;
    for (const ToastItem& item : items) {
        if (row(item.id) || hostFor(item.id) != this)
            continue;
        if (QWidget* focus = QApplication::focusWidget();
            focus && focus->window() == window() && !isAncestorOf(focus))
            m_keysAtShow.insert(item.id, KeySpot::of(focus));
        auto* fresh = new ToastRow(item, this);
        connect(fresh, &ToastRow::actionUsed, this, &ToastHost::useAction);
        connect(fresh, &ToastRow::presenceChanged, this, &ToastHost::relayout);
        connect(fresh, &ToastRow::heldChanged, this, &ToastHost::holdRow);
        fresh->show();
        fresh->enter();
        ordered.append(fresh);
    }
    m_rows = ordered;
    relayout();
}

void ToastHost::handOver() {
    QList<ToastRow*> due;
    for (ToastRow* r : std::as_const(m_rows))
        if (!r->isLeaving())
            due.append(r);
    // With no other window shown, they stay, to show again with this one.
    const bool shown = std::any_of(hosts.cbegin(), hosts.cend(), [this](const ToastHost* host) {
        return host != this && m_source && host->m_source == m_source && host->window()->isVisible();
    });
    if (due.isEmpty() || !shown)
        return;
    for (ToastRow* r : std::as_const(due)) {
        givenTo.remove(r->item().id);
        m_keysAtShow.remove(r->item().id);
        m_rows.removeOne(r);
        r->hide();
        r->deleteLater();
    }
    relayout();
    // Given again, each to the host whose window the user is in, else the first shown.
    const QScopedValueRollback handing(m_handingOver, true);
    for (ToastHost* host : QList<ToastHost*>(hosts))
        if (host != this && host->m_source == m_source)
            host->setItems(host->m_items);
}

void ToastHost::drop(ToastRow* row) {
    m_rows.removeOne(row);
    row->deleteLater();
    relayout();
}

void ToastHost::useAction(const QUuid& id) {
    m_used = id;
    if (m_dismiss)
        m_dismiss(id);
}

void ToastHost::holdRow(const QUuid& id, bool held) {
    if (m_hold)
        m_hold(id, held);
}

void ToastHost::giveKeysBack(const QUuid& left) {
    // The action undid the change made where the keys were as the toast came (a task deleted from its
    // list): they go back there, to what the undo brings back, wherever they went on the way to the toast.
    KeySpot spot = m_keysBefore;
    if (left == m_used && m_keysAtShow.contains(left) && m_keysAtShow.value(left).back())
        spot = m_keysAtShow.value(left);
    // As Tab would: a list given them back keeps the row its keyboard was on.
    KeysLanding::giveBack(spot, Qt::TabFocusReason);
}

void ToastHost::relayout() {
    QWidget* window = parentWidget();
    if (m_rows.isEmpty() || !window) {
        setRoom(0);
        hide();
        return;
    }
    const int reach = int(std::ceil(ShadowToken::lg.reach()));
    const int rowWidth = std::max(0, std::min(maxRowWidth, window->width() - 2 * sideGap));
    int total = 0;
    for (ToastRow* r : m_rows)
        total += r->heightForWidth(rowWidth);
    total += rowGap * int(m_rows.size() - 1);
    const int hostWidth = rowWidth + 2 * reach;
    const int left = (window->width() - hostWidth) / 2;
    const int clear = clearBottom(window, QRect(left, 0, hostWidth, 0), total);
    // The window grows upwards, its content staying at the bottom: the room it needs keeps the stack's
    // distance from the bottom edge.
    setRoom(window->height() - clear + total + reach);
    const int bottom = std::max(clear, total);
    const int hostHeight = total + reach + bottomGap;
    setGeometry(left, bottom + bottomGap - hostHeight, hostWidth, hostHeight);
    int y = reach;
    for (ToastRow* r : m_rows) {
        const int h = r->heightForWidth(rowWidth);
        r->setGeometry(reach, y + int(std::round(r->offset())), rowWidth, h);
        y += h + rowGap;
    }
    show();
    stackOnTop();
    update();
}

void ToastHost::stackOnTop() {
    // Over every view of the window, the transcript panel and the search palette included, but under the
    // window's dialogs: a dialog and its scrim cover the toasts whichever came first.
    raise();
    DialogHost* dialogs = DialogHost::of(parentWidget());
    if (dialogs && dialogs->parentWidget() == parentWidget())
        stackUnder(dialogs);
}

int ToastHost::clearBottom(QWidget* window, const QRect& columns, int height) const {
    // The window's primary buttons (Send, Create, Start listening) stay in view: the stack rises above
    // any that it would cover.
    QList<QRect> keep;
    for (MButton* button : window->findChildren<MButton*>()) {
        if (button->variant() != ButtonVariant::primary || isAncestorOf(button) ||
            !button->isVisibleTo(window))
            continue;
        keep.append(QRect(button->mapTo(window, QPoint(0, 0)), button->size()));
    }
    int bottom = window->height() - bottomGap;
    for (bool moved = true; moved;) {
        moved = false;
        const QRect stack(columns.left(), bottom - height, columns.width(), height);
        for (const QRect& button : keep) {
            if (stack.intersects(button) && button.top() - rowGap < bottom) {
                bottom = button.top() - rowGap;
                moved = true;
            }
        }
    }
    return bottom;
}

void ToastHost::setRoom(int room) {
    if (room == m_room)
        return;
    m_room = room;
    emit roomChanged(room);
}

void ToastHost::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::isDark(this);
    for (ToastRow* r : m_rows) {
        p.setOpacity(r->presence());
        paintShadow(p, QRectF(r->geometry()), ToastRow::radius, ShadowToken::lg, dark);
    }
}

bool ToastHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Hide && parentWidget()->isWindow())
        handOver();
    else if (watched == parent() && event->type() == QEvent::Resize)
        relayout();
    else if (watched == parent() && event->type() == QEvent::ChildAdded && isVisible())
        stackOnTop(); // over a view the window adds while toasts show
    return false;
}

} // namespace nolvar

#include "moc_ToastHost.cpp"
