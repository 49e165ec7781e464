/*
 * Sends a D-Bus message without blocking and delivers its outcome through a shared latch. Each
 * path of the constructor fills that latch: a refused time-out or a disconnected bus at once, a
 * sent call when its watcher finishes.
 */
#include "platform/DBusCall.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>

namespace nolvar {

DBusCall::DBusCall(QDBusConnection bus, const QDBusMessage& call, int timeoutMs) {
    if (timeoutMs == 0 || timeoutMs < -1) {
        m_reply->set(call.createErrorReply(QDBusError::Timeout, QStringLiteral("No time was left for it.")));
        return;
    }
    // A disconnected bus gives a call that never finishes: answer it here.
    if (!bus.isConnected()) {
        m_reply->set(
            call.createErrorReply(QDBusError::Disconnected, QStringLiteral("Not connected to the bus.")));
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), QCoreApplication::instance());
    // The lambda keeps its own share of the latch, so a reply can still be set after this object
    // is destroyed.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [reply = m_reply](QDBusPendingCallWatcher* w) {
                         reply->set(w->reply());
                         w->deleteLater();
                     });
}

QCoro::Task<QDBusMessage> DBusCall::call(QDBusConnection bus, QDBusMessage call, int timeoutMs) {
    // Kept in the coroutine's frame, so it lives until the wait ends.
    const DBusCall sent(std::move(bus), call, timeoutMs);
    co_return co_await sent.wait();
}

} // namespace nolvar
