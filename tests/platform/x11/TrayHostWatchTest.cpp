// The wait for a tray host on a bus of the test's own: a StatusNotifierItem watcher that runs already is
// found by asking the bus, one that starts later by its announcement.

#include "platform/x11/TrayHostWatch.h"
#include "support/Await.h"
#include "support/PrivateBus.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

TEST(TrayHostWatchTest, FindsAWatcherThatRunsAlreadyAndOneThatStartsLater) {
    if (!PrivateBus::installed())
        GTEST_SKIP() << "needs dbus-daemon";
    PrivateBus bus;
    const QString failure = bus.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection host = bus.connect(QStringLiteral("host"));
    ASSERT_TRUE(host.registerService(watcher));
    settleBus(host);
    {
        TrayHostWatch watch(bus.connect(QStringLiteral("running")));
        QSignalSpy found(&watch, &TrayHostWatch::found);
        watch.start();
        ASSERT_TRUE(spinUntil([&] { return found.size() == 1; }));
        EXPECT_TRUE(watch.hasFound());
    }

    ASSERT_TRUE(host.unregisterService(watcher));
    settleBus(host);
    TrayHostWatch watch(bus.connect(QStringLiteral("later")));
    QSignalSpy found(&watch, &TrayHostWatch::found);
    watch.start();
    EXPECT_FALSE(watch.hasFound());
    ASSERT_TRUE(host.registerService(watcher));
    ASSERT_TRUE(spinUntil([&] { return found.size() == 1; }));
}
