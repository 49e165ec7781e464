// The tray icon on a desktop whose StatusNotifierItem host starts after the app (a panel that restarts, or
// one that comes up late at login). Qt chooses the kind of icon once per process, so this runs in a process
// and on a session bus of its own.

#include "session/AppModel.h"
#include "shell/ShellHooks.h"
#include "shell/TrayMenu.h"
#include "support/Await.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QMutex>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// A StatusNotifierItem watcher as panels run it, counting the items that register.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        QMutexLocker lock(&m_mutex);
        m_items.append(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

private:
    mutable QMutex m_mutex;
    QStringList m_items;
};

} // namespace

TEST(TrayWatcherDisplay, TheIconRegistersWithAHostThatStartsAfterTheApp) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    AppModel model;
    ShellHooks hooks;
    TrayMenu tray(model, hooks, [] {});
    EXPECT_FALSE(tray.showInTray()) << "a tray was already there";
    // Long enough for a wrongly made icon to have settled on the other kind.
    QTest::qWait(300);

    // The panel's process: its own connection, served from its own thread, since Qt asks the watcher with
    // calls that wait.
    QThread panel;
    panel.start();
    auto* watcher = new FakeWatcher;
    watcher->moveToThread(&panel);
    QDBusConnection host =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("panel"));
    ASSERT_TRUE(host.registerObject(QStringLiteral("/StatusNotifierWatcher"), watcher,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(host.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    EXPECT_TRUE(spinUntil([&] { return !watcher->items().isEmpty(); }, 10000)) << "the icon never registered";

    host.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    host.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
    QMetaObject::invokeMethod(
        watcher, [watcher] { delete watcher; }, Qt::BlockingQueuedConnection);
    panel.quit();
    panel.wait();
}

#include "TrayWatcherDisplayTest.moc"
