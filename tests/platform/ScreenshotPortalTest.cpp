// The screenshot portal as desktops run it, on a bus of the test's own: the call gives a request path, and
// the answer comes later as that request's Response signal.
#include "platform/ScreenshotPortal.h"
#include "support/Await.h"
#include "support/PrivateBus.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Answers each Screenshot call with the request path made from the caller and its token, then, a moment
// later, the Response it was told to give.
class FakeScreenshotPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    // Keeps the connection that owns the portal's name, so that the Response signals are sent by
    // the same peer that took the call.
    explicit FakeScreenshotPortal(QDBusConnection bus) : m_bus(bus) {}

    uint code = 0;
    QVariantMap results;
    // When false, the call still returns a request path but no Response follows, which leaves the
    // caller to its own time limit.
    bool answers = true;
    bool ownPath = false; // as older portals do, a path of its own choosing
    QVariantMap options;

public slots:
    // QtDBus fills in the trailing message itself; it is not an argument of the D-Bus method. The
    // caller's unique name becomes part of the path: ":1.42" loses its colon and turns into
    // "1_42", followed by the token from the options.
    QDBusObjectPath Screenshot(const QString&, const QVariantMap& given, const QDBusMessage& message) {
        options = given;
        QString sender = message.service().mid(1);
        sender.replace('.', '_');
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + '/' +
                             (ownPath ? QStringLiteral("chosen") : given.value("handle_token").toString());
        if (answers)
            QTimer::singleShot(50, this, [this, path] {
                // Runs 50 ms after the call, once the path has been returned, and reads code and
                // results only then. A test must leave both alone until its outcome is there.
                QDBusMessage response =
                    QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
                response << code << results;
                m_bus.send(response);
            });
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_bus;
};

class ScreenshotPortalTest : public ::testing::Test {
protected:
    // The object is registered before the service name, so whoever finds the name also finds the
    // object. The app gets a connection of its own, and with it another unique name than the
    // portal's.
    void SetUp() override {
        if (!PrivateBus::installed())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_EQ(bus.start(), QString());
        portalBus = bus.connect("portal");
        portal = std::make_unique<FakeScreenshotPortal>(portalBus);
        ASSERT_TRUE(portalBus.registerObject("/org/freedesktop/portal/desktop", portal.get(),
                                             QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(portalBus.registerService("org.freedesktop.portal.Desktop"));
        app = bus.connect("app");
        ASSERT_TRUE(app.isConnected());
    }

    // If the outer 15 seconds run out, the outcome has neither picture nor reason and is not
    // cancelled, which fails the checks in the tests below.
    ScreenshotPortal::Outcome take(int withinMs = ScreenshotPortal::answerMs) {
        return await(ScreenshotPortal::take(app, withinMs), 15000).value_or(ScreenshotPortal::Outcome{});
    }

    PrivateBus bus;
    // QDBusConnection has no default constructor, so both start as unconnected placeholders until
    // SetUp assigns the real ones.
    QDBusConnection portalBus{QString()};
    QDBusConnection app{QString()};
    // Declared last and so destroyed first, while the bus and the connections it is registered on
    // still exist.
    std::unique_ptr<FakeScreenshotPortal> portal;
};

} // namespace

TEST_F(ScreenshotPortalTest, TheFramedPictureArrivesFromTheFileThePortalNames) {
    QTemporaryDir dir;
    QImage written(64, 40, QImage::Format_RGB32);
    written.fill(Qt::red);
    const QString file = dir.filePath("shot.png");
    ASSERT_TRUE(written.save(file));
    portal->results = {{"uri", QUrl::fromLocalFile(file).toString()}};
    // With false the path can be worked out from the caller's name and token before the call; with
    // true it is known only from the reply. The picture has to arrive either way.
    for (const bool ownPath : {false, true}) {
        portal->ownPath = ownPath;
        const ScreenshotPortal::Outcome outcome = take();
        EXPECT_EQ(outcome.reason, QString()) << "own path: " << ownPath;
        EXPECT_FALSE(outcome.cancelled);
        EXPECT_EQ(outcome.image.size(), QSize(64, 40));
        EXPECT_EQ(outcome.image.pixelColor(3, 3), QColor(Qt::red));
    }
    // The user frames the picture in the portal's own dialog.
    EXPECT_EQ(portal->options.value("interactive").toBool(), true);
}

// Code 1 is the user's cancel and is reported apart from failures: cancelled is set there, and
// stays false in every case of the table, where a reason is given instead.
TEST_F(ScreenshotPortalTest, CancelsAndFailuresEndTheWait) {
    portal->code = 1;
    const ScreenshotPortal::Outcome cancelled = take();
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.image.isNull());

    struct Case {
        const char* what;
        uint code;
        QVariantMap results;
        bool answers;
    };
    const Case cases[] = {
        {"the portal failed", 2, {}, true},
        {"no file", 0, {{"uri", "https://example.com/shot.png"}}, true},
        {"a file that is no picture",
         0,
         {{"uri", QUrl::fromLocalFile("/nonexistent/shot.png").toString()}},
         true},
        {"no answer ever", 0, {}, false},
    };
    // Each case sets all three fields, so nothing carries over from the one before. The limit of
    // 1000 ms leaves ample room for the 50 ms answer and keeps the case without an answer short.
    for (const Case& c : cases) {
        portal->code = c.code;
        portal->results = c.results;
        portal->answers = c.answers;
        const ScreenshotPortal::Outcome outcome = take(1000);
        EXPECT_FALSE(outcome.cancelled) << c.what;
        EXPECT_TRUE(outcome.image.isNull()) << c.what;
        EXPECT_FALSE(outcome.reason.isEmpty()) << c.what;
    }

    // A desktop without the portal says so at once.
    portalBus.unregisterService("org.freedesktop.portal.Desktop");
    const ScreenshotPortal::Outcome none = take();
    EXPECT_TRUE(none.reason.contains("No screenshot portal")) << none.reason.toStdString();
}

#include "ScreenshotPortalTest.moc"
