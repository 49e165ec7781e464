// The page reader against the desktop's real accessibility bus (at-spi-bus-launcher and its registry on a
// private session bus), with this app's own window published by Qt as the application to read: the real
// registry, process match and window extents are found, and a window without a web page reads as empty.
#include "platform/AccessibilityBus.h"
#include "platform/BrowserPage.h"
#include "support/Await.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace nolvar;

TEST(BrowserPageDesktop, ReadsThroughTheRealRegistry) {
    const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    // Only on the private session of scripts/with-keyring.sh, never on the desktop's own.
    if (!QFile::exists(launcher) || qEnvironmentVariableIsEmpty("NOLVAR_IN_KEYRING_SESSION"))
        GTEST_SKIP() << "no accessibility bus launcher or no private session bus";
    QProcess bus;
    bus.start(launcher, {QStringLiteral("--launch-immediately")});
    ASSERT_TRUE(bus.waitForStarted(5000));
    ASSERT_TRUE(test::spinUntil(
        [] {
            return test::await(AccessibilityBus::address(QDBusConnection::sessionBus()))
                .value_or(std::nullopt)
                .has_value();
        },
        15000));
    QLabel window(QStringLiteral("Not a browser"));
    window.setGeometry(100, 100, 400, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::patientMs));
    BrowserPage::Outcome outcome;
    // Qt publishes the window shortly after the bus appears. The app and its window are found through the
    // real registry; the window has no web page, so nothing is read.
    ASSERT_TRUE(test::spinUntil(
        [&] {
            outcome = test::await(BrowserPage::read(qint32(::getpid()), QRectF(150, 150, 50, 50)), 15000)
                          .value_or(BrowserPage::Outcome{});
            return outcome.reason == QStringLiteral("The window shows no web page.");
        },
        20000));
    EXPECT_EQ(outcome.page, BrowserPage::Result());
    bus.terminate();
    bus.waitForFinished(5000);
}
