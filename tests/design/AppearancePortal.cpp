// Runs inside its own session bus (dbus-run-session): a stand-in settings portal answers the Appearance
// service and announces changes, as the desktop's portal does.
#include "design/Appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 1;
    bool animations = false;

public slots:
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        if (nameSpace == "org.freedesktop.appearance" && key == "color-scheme")
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(animations)));
    }
};

bool waitFor(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

TEST(AppearancePortal, readsTheDesktopSchemeAndFollowsItsChanges) {
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    // The portal lives on a connection of its own, as another process's would.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
    ASSERT_TRUE(bus.isConnected());
    FakePortal portal;
    ASSERT_TRUE(
        bus.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.portal.Desktop"));

    Appearance& appearance = Appearance::shared();
    QElapsedTimer started;
    started.start();
    appearance.start();
    EXPECT_LT(started.elapsed(), 500); // the answer comes later; start-up never waits for it
    EXPECT_TRUE(waitFor([&] { return appearance.isDark(); }));
    EXPECT_TRUE(waitFor([&] { return appearance.reducedMotion(); }));

    QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                                     "org.freedesktop.portal.Settings", "SettingChanged");
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(uint(2)));
    ASSERT_TRUE(bus.send(signal));
    EXPECT_TRUE(waitFor([&] { return !appearance.isDark(); }));
}

} // namespace

#include "AppearancePortal.moc"
