/*
 * Shows, closes and tracks desktop notifications over D-Bus. show() sends the request and keeps
 * the id from the reply in m_mine, the set the rest depends on: close() and both signal slots
 * ignore an id that is not in it. An id leaves the set when the service reports it closed or when
 * the service name changes owner, and closed() is emitted in either case.
 */
#include "platform/FreedesktopNotifications.h"

#include "platform/DBusCall.h"

#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QPointer>

#include <utility>

namespace nolvar {

namespace {

QDBusMessage method(const QString& name) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(FreedesktopNotifications::service),
                                          QString::fromLatin1(FreedesktopNotifications::path),
                                          QString::fromLatin1(FreedesktopNotifications::service), name);
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QObject* parent, QDBusConnection bus)
    : NotificationSink(parent), m_bus(std::move(bus)) {
    // Naming the service makes the bus library follow its current owner and drop signals from anyone else.
    m_bus.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(service),
                  QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(service),
                  QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
    // A new owner numbers its notifications afresh: an id of ours could then name another program's.
    auto* watcher = new QDBusServiceWatcher(QString::fromLatin1(service), m_bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
        // The set is emptied before the first closed() goes out, so a slot that calls close() in
        // response finds no stale id, and the loop runs over its own copy.
        const QSet<quint32> gone = std::exchange(m_mine, {});
        for (quint32 id : gone)
            emit closed(id);
    });
}

QCoro::Task<bool> FreedesktopNotifications::available() {
    if (!m_bus.isConnected())
        co_return false;
    const QDBusMessage call = method(QStringLiteral("GetServerInformation"));
    const QDBusMessage reply = co_await DBusCall::call(m_bus, call);
    // An error reply gives false; the contents of a normal reply are not read.
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

QCoro::Task<quint32> FreedesktopNotifications::show(NotificationRequest request,
                                                    QList<NotificationAction> actions) {
    if (!m_bus.isConnected())
        co_return quint32(0);
    // Actions travel as a flat list of identifier and title pairs. One extra action open/Open
    // gives four entries: default, an empty title, open, Open.
    QStringList actionList{QStringLiteral("default"), QString()};
    for (const auto& action : actions)
        actionList << action.identifier << action.title;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("nolvar"));
    if (request.content.sound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    if (!request.content.categoryIdentifier.isEmpty())
        hints.insert(QStringLiteral("category"), request.content.categoryIdentifier);
    QDBusMessage call = method(QStringLiteral("Notify"));
    // The uint and int casts fix the D-Bus argument types. The 0 asks for a new notification
    // instead of replacing one, and -1 leaves the expiry time to the service.
    call << QStringLiteral("Nolvar") << uint(0) << QString() << request.content.title << request.content.body
         << actionList << hints << int(-1);
    // This object can be deleted while the call is pending, so m_mine is reached afterwards
    // through this guard.
    QPointer<FreedesktopNotifications> self(this);
    const QDBusMessage reply = co_await DBusCall::call(m_bus, call);
    if (!self || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return quint32(0);
    const quint32 id = reply.arguments().constFirst().toUInt();
    if (id != 0)
        self->m_mine.insert(id);
    co_return id;
}

// The id stays in m_mine here; it leaves when the service's signal reaches onClosed(), which then
// emits closed().
void FreedesktopNotifications::close(quint32 id) {
    if (!m_mine.contains(id))
        return;
    QDBusMessage call = method(QStringLiteral("CloseNotification"));
    call << uint(id);
    // Nothing waits for the answer.
    const DBusCall sent(m_bus, call);
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString& action) {
    if (m_mine.contains(id))
        emit actionInvoked(id, action);
}

void FreedesktopNotifications::onClosed(uint id, uint reason) {
    Q_UNUSED(reason);
    // remove() tells whether the id was present, so a repeated signal for one id emits closed()
    // once.
    if (m_mine.remove(id))
        emit closed(id);
}

} // namespace nolvar

#include "moc_FreedesktopNotifications.cpp"
