/*
 * Holds notification requests until their time comes, then shows them and reports when one is
 * activated. add() puts a request in m_pending with a timer, fire() takes it out, and present()
 * hands it to the sink and records the returned id in m_shown, where the sink's signals look it
 * up. addWhenAuthorized() comes before this path, and m_waiting decides whether its add still
 * counts when the answer arrives.
 */
#include "platform/NotificationCenter.h"

#include "platform/FreedesktopNotifications.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <limits>

namespace nolvar {

// For example, 09:41:37.250 local time becomes 09:41:00.000.
QDateTime minuteOf(const QDateTime& at) {
    const QDateTime local = at.toLocalTime();
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()), local.timeZone());
}

NotificationCenter::NotificationCenter(std::shared_ptr<Scheduler> scheduler, NotificationSink* sink,
                                       QObject* parent)
    : QObject(parent), m_scheduler(std::move(scheduler)), m_sink(sink) {
    if (!sink)
        return;
    connect(sink, &NotificationSink::actionInvoked, this, [this](quint32 id, const QString& action) {
        // Only notifications that this centre showed count.
        const auto it = m_shown.constFind(id);
        if (it == m_shown.constEnd())
            return;
        // Copied because a slot may remove the shown entry, which would invalidate the iterator
        // during the emit.
        const QVariantMap userInfo = it->userInfo;
        emit activated(action, userInfo);
    });
    connect(sink, &NotificationSink::closed, this, [this](quint32 id) { m_shown.remove(id); });
}

// The timer callbacks hold a plain this, so none may stay scheduled. Notifications already shown
// are left open.
NotificationCenter::~NotificationCenter() {
    for (const auto& pending : std::as_const(m_pending))
        m_scheduler->cancel(pending.timer);
}

NotificationCenter& NotificationCenter::shared() {
    static NotificationCenter* centre = [] {
        auto* sink = new FreedesktopNotifications(QCoreApplication::instance());
        return new NotificationCenter(Scheduler::system(), sink, QCoreApplication::instance());
    }();
    return *centre;
}

QCoro::Task<bool> NotificationCenter::requestAuthorization() {
    QPointer<NotificationSink> sink = m_sink;
    if (!sink)
        co_return false;
    co_return co_await sink->available();
}

void NotificationCenter::add(NotificationRequest request) {
    // This runs before the time check, so a request in the past still removes the pending one with
    // its identifier. A request due exactly now is kept, with a delay of 0.
    forget(request.identifier);
    const qint64 ms = m_scheduler->now().msecsTo(request.fireAt);
    if (ms < 0)
        return;
    const QString identifier = request.identifier;
    Pending pending{std::move(request), 0};
    pending.timer = m_scheduler->schedule(int(std::min<qint64>(ms, std::numeric_limits<int>::max())),
                                          [this, identifier] { fire(identifier); });
    m_pending.insert(identifier, std::move(pending));
}

QCoro::Task<> NotificationCenter::addWhenAuthorized(NotificationRequest request) {
    const QString identifier = request.identifier;
    // Tickets start at 1, so 0 matches none. Two calls for one identifier take 1 and 2 and leave
    // ticket 2, count 2; the call holding 1 then lowers the count and adds nothing, while the one
    // holding 2 adds.
    const quint64 ticket = ++m_tickets;
    Waiting& waiting = m_waiting[identifier];
    waiting.ticket = ticket;
    ++waiting.count;
    QPointer<NotificationCenter> self(this);
    const bool granted = co_await requestAuthorization();
    if (!self)
        co_return;
    // Looked up again because the table may have changed during the wait, which can invalidate the
    // earlier reference.
    const auto it = self->m_waiting.find(identifier);
    if (it == self->m_waiting.end())
        co_return;
    const bool latest = it->ticket == ticket;
    if (--it->count == 0)
        self->m_waiting.erase(it);
    if (granted && latest)
        self->add(std::move(request));
}

// The order is that of the identifiers, the map's keys, not of the firing times.
QList<NotificationRequest> NotificationCenter::pendingRequests() const {
    QList<NotificationRequest> requests;
    for (const auto& pending : m_pending)
        requests.append(pending.request);
    return requests;
}

void NotificationCenter::removePending(const QStringList& identifiers) {
    for (const QString& identifier : identifiers)
        forget(identifier);
}

void NotificationCenter::removePendingWithPrefix(const QString& prefix) {
    // Matches are collected first because forget() erases from m_pending, which would break a loop
    // over it.
    QStringList matching;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        if (it.key().startsWith(prefix))
            matching.append(it.key());
    // Also the identifiers still waiting for authorisation, so that their adds are dropped.
    for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it)
        if (it.key().startsWith(prefix) && !m_pending.contains(it.key()))
            matching.append(it.key());
    removePending(matching);
}

void NotificationCenter::removeDelivered(const QStringList& identifiers) {
    // Several ids can carry one identifier, so the whole table is walked. The sink must not emit
    // closed() from within close(), as that would erase the entry under this iterator.
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        if (identifiers.contains(it->identifier)) {
            if (m_sink)
                m_sink->close(it.key());
            it = m_shown.erase(it);
        } else {
            ++it;
        }
    }
}

void NotificationCenter::removeDeliveredWithPrefix(const QString& prefix) {
    QStringList matching;
    for (const auto& shown : m_shown)
        if (shown.identifier.startsWith(prefix))
            matching.append(shown.identifier);
    removeDelivered(matching);
}

// Categories are matched when a request fires, so a new set also applies to requests already
// pending.
void NotificationCenter::setCategories(const QList<NotificationCategory>& categories) {
    m_categories = categories;
}

void NotificationCenter::forget(const QString& identifier) {
    const auto waiting = m_waiting.find(identifier);
    // The entry stays, since the suspended calls it counts still have to lower that count; ticket
    // 0 makes them add nothing.
    if (waiting != m_waiting.end())
        waiting->ticket = 0;
    const auto it = m_pending.find(identifier);
    if (it == m_pending.end())
        return;
    m_scheduler->cancel(it->timer);
    m_pending.erase(it);
}

void NotificationCenter::fire(const QString& identifier) {
    const auto it = m_pending.find(identifier);
    if (it == m_pending.end())
        return;
    // Copied out because erasing the entry destroys it.
    NotificationRequest request = it->request;
    m_pending.erase(it);
    present(std::move(request));
}

QCoro::Task<> NotificationCenter::present(NotificationRequest request) {
    QList<NotificationAction> actions;
    // The last matching category wins; without a match the notification gets no actions of its
    // own.
    for (const auto& category : m_categories)
        if (category.identifier == request.content.categoryIdentifier)
            actions = category.actions;
    QPointer<NotificationCenter> self(this);
    QPointer<NotificationSink> sink = m_sink;
    if (!sink)
        co_return;
    // Both are saved before the request is moved away, as m_shown needs them once the id is known.
    const QString identifier = request.identifier;
    const QVariantMap userInfo = request.content.userInfo;
    const quint32 id = co_await sink->show(std::move(request), std::move(actions));
    if (!self || id == 0)
        co_return;
    self->m_shown.insert(id, Shown{identifier, userInfo});
}

} // namespace nolvar

#include "moc_NotificationCenter.cpp"
#include "moc_NotificationSink.cpp"
