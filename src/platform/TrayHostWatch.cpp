/*
 * Waits for a place to show a tray icon and emits found() when the first source answers. start()
 * watches the session bus for the notifier service, asks whether it already runs, and looks for an
 * X11 tray, polling for one on xcb. These paths all end in report(), where m_found lets only the
 * first through. found() can be emitted from within start(), so connect to it beforehand.
 */
#include "platform/TrayHostWatch.h"

#include "platform/X11Windows.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>

namespace nolvar {

namespace {
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
}

TrayHostWatch::TrayHostWatch(QObject* parent) : QObject(parent) {
    m_poll.setInterval(xembedPollMs);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (X11Windows::hasSystemTray())
            report();
    });
}

void TrayHostWatch::start() {
    if (m_found || m_poll.isActive())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Set up before the question below is sent, so a service that registers in between isn't
        // missed.
        m_watcher =
            new QDBusServiceWatcher(watcherService, bus, QDBusServiceWatcher::WatchForRegistration, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayHostWatch::report);
        // A watcher that already runs announces nothing: ask the bus, without waiting on it.
        const QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(QDBusMessage(ask) << watcherService), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            const QDBusPendingReply<bool> reply = *call;
            call->deleteLater();
            if (reply.isValid() && reply.value())
                report();
        });
    }
    if (X11Windows::hasSystemTray()) {
        report();
        return;
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        m_poll.start();
}

void TrayHostWatch::report() {
    if (m_found)
        return;
    m_found = true;
    m_poll.stop();
    // report() may be running in this watcher's own signal, so deleting it has to wait for the
    // event loop.
    if (m_watcher)
        m_watcher->deleteLater();
    m_watcher = nullptr;
    emit found();
}

} // namespace nolvar
