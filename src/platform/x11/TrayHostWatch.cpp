/*
 * Waits for a place to put a tray icon along three routes that all end in one report: the bus
 * announcing the service, the bus answering whether it already runs, and a check for an X tray
 * that a timer repeats under xcb. The first route to succeed ends the search, and later answers
 * are ignored.
 */
#include "platform/x11/TrayHostWatch.h"

#include "platform/DBusCall.h"
#include "platform/x11/X11Windows.h"

#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QPointer>

namespace nolvar {

namespace {
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
}

TrayHostWatch::TrayHostWatch(QObject* parent) : TrayHostWatch(QDBusConnection::sessionBus(), parent) {}

TrayHostWatch::TrayHostWatch(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus)) {
    m_poll.setInterval(xembedPollMs);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (X11Windows::hasSystemTray())
            report();
    });
}

void TrayHostWatch::start() {
    if (m_found || m_poll.isActive())
        return;
    if (m_bus.isConnected()) {
        // Connected before the question goes out, so a service that starts in between is still
        // noticed.
        m_watcher =
            new QDBusServiceWatcher(watcherService, m_bus, QDBusServiceWatcher::WatchForRegistration, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayHostWatch::report);
        // A watcher that already runs announces nothing: ask the bus, without waiting on it.
        askBus();
    }
    if (X11Windows::hasSystemTray()) {
        report();
        return;
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        m_poll.start();
}

QCoro::Task<> TrayHostWatch::askBus() {
    // This object may be destroyed while the reply is awaited, so the guard is tested before any
    // member is touched again.
    QPointer<TrayHostWatch> self(this);
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << watcherService;
    auto asking = DBusCall::call(m_bus, ask);
    const QDBusMessage reply = co_await std::move(asking);
    if (!self || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return;
    if (reply.arguments().constFirst().toBool())
        self->report();
}

void TrayHostWatch::report() {
    if (m_found)
        return;
    m_found = true;
    m_poll.stop();
    // Deferred, since this may be running inside the watcher's own signal.
    if (m_watcher)
        m_watcher->deleteLater();
    m_watcher = nullptr;
    emit found();
}

} // namespace nolvar

#include "moc_TrayHostWatch.cpp"
