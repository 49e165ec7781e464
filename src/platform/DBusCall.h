#pragma once

#include "client/Latch.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <QCoroTask>

#include <memory>

namespace nolvar {

// One D-Bus call on its way: sending returns at once, and the reply (or the error of a failure or a time-out)
// arrives through a latch that the waiter shares, so the wait ends whoever is gone first. The watcher
// belongs to the application, never to the caller. Main thread.
class DBusCall {
public:
    // Sends `call`; `timeoutMs` of -1 is the bus library's default. A time-out of 0 or less than -1 sends
    // nothing and answers with a time-out error at once.
    DBusCall(QDBusConnection bus, const QDBusMessage& call, int timeoutMs = -1);

    Latch<QDBusMessage>::Wait wait() const { return m_reply->wait(); }

    // Sends and waits.
    static QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage call, int timeoutMs = -1);

private:
    std::shared_ptr<Latch<QDBusMessage>> m_reply = Latch<QDBusMessage>::make();
};

} // namespace nolvar
