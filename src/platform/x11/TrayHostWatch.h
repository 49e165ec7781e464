#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QTimer>

class QDBusServiceWatcher;

namespace nolvar {

// Tells once that the desktop has somewhere to put a tray icon: a StatusNotifierItem watcher on the session
// bus, or a system tray of the XEmbed kind on the X server. Qt picks the kind of tray icon once per process,
// when the first icon is made, so an icon made before a StatusNotifierItem host runs would never reach it.
class TrayHostWatch : public QObject {
    Q_OBJECT
public:
    explicit TrayHostWatch(QObject* parent = nullptr);
    // Looks for a StatusNotifierItem watcher on `bus` instead of the session bus (tests).
    explicit TrayHostWatch(QDBusConnection bus, QObject* parent = nullptr);

    // Starts looking; `found` follows as soon as a host runs, at once when one already does.
    void start();
    bool hasFound() const { return m_found; }

    static constexpr int xembedPollMs = 1000;

signals:
    void found();

private:
    // Asks the bus whether a StatusNotifierItem watcher runs already.
    QCoro::Task<> askBus();
    void report();

    QDBusConnection m_bus;
    QDBusServiceWatcher* m_watcher = nullptr;
    QTimer m_poll;
    bool m_found = false;
};

} // namespace nolvar
