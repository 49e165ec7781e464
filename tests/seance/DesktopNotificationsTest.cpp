// The desktop notifications against a stand-in org.freedesktop.Notifications on a private bus: each test
// starts a bus daemon of its own, so nothing reaches the desktop and parallel tests never meet.
#include "platform/FreedesktopNotifications.h"
#include "platform/NotificationCenter.h"
#include "seance/Calendrier.h"
#include "support/Await.h"
#include "support/ManualScheduler.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace nolvar;
using nolvar::test::PrivateBus;
using nolvar::test::settleBus;

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

// The desktop's notification service: numbers and records what it is asked to show.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notified {
        QString app;
        uint replaces = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    explicit FakeNotificationServer(QDBusConnection bus) : m_bus(std::move(bus)) {}
    ~FakeNotificationServer() override { leave(); }

    // The object is exported before the name is claimed, so a client that sees the name can
    // already call it. If the export fails, the name is not asked for. The methods answer under
    // the interface given in Q_CLASSINFO.
    bool serve() {
        return m_bus.registerObject(path, this, QDBusConnection::ExportAllSlots) &&
               m_bus.registerService(service);
    }
    // Gives up the name but keeps the connection open, so a server that has left can still send
    // signals. The destructor runs this again, which does nothing more once the name is gone.
    void leave() {
        m_bus.unregisterService(service);
        m_bus.unregisterObject(path);
    }

    // Returns once the bus has taken every message this server sent before.
    void settle() { settleBus(m_bus); }

    // Broadcasts under the sending connection's own unique name. The variants' types set the
    // signature on the wire, hence the uint casts on ids in the tests. True means the message was
    // queued, not that anyone has received it.
    bool emitSignal(const QString& name, const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(path, service, name);
        signal.setArguments(arguments);
        return m_bus.send(signal);
    }

    QList<Notified> notified;
    QList<uint> closedByApp;
    bool answersInformation = true;
    // Notify returns this and then adds one, so the first notification gets 41 and nextId - 1 is
    // the latest id given. Each server starts from the same number, so two servers in a row give
    // out equal ids.
    uint nextId = 41;

public slots:
    // Qt derives the D-Bus signature from these parameter types, so icon has to stay although it
    // is not recorded: without it the app's call would match no method.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        Q_UNUSED(icon);
        notified.append({app, replaces, summary, body, actions, hints, timeout});
        return nextId++;
    }
    void CloseNotification(uint id) { closedByApp.append(id); }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        if (!answersInformation) {
            // Sending the error marks the call as answered, so the empty value returned next is
            // not sent.
            sendErrorReply(QDBusError::Failed, QStringLiteral("not now"));
            return {};
        }
        vendor = QStringLiteral("tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("stand-in");
    }

private:
    QDBusConnection m_bus;
};

class DesktopNotifications : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running. The app joins the bus
    // before any server exists; each test starts its own server afterwards.
    void SetUp() override {
        if (!PrivateBus::installed())
            GTEST_SKIP() << "dbus-daemon is not installed";
        const QString failed = bus.start();
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        app = std::make_unique<FreedesktopNotifications>(nullptr, bus.connect(QStringLiteral("app")));
    }

    // Shows a notification through the sink; the server's id for it.
    quint32 show(const QString& title) {
        NotificationRequest request;
        request.identifier = title;
        request.content.title = title;
        // Await may come back empty; that becomes 0, the same number the sink gives when it cannot
        // show, so one test for 0 covers both.
        return test::await(app->show(request, {})).value_or(0);
    }

    PrivateBus bus;
    std::unique_ptr<FreedesktopNotifications> app;
};

TEST_F(DesktopNotifications, authorisedOnlyWhenTheServerAnswers) {
    // Await returns an optional, and an empty one does not equal false, so this also requires that
    // the call finished. The same app object is asked three times and has to follow the server's
    // present state, not an earlier answer.
    EXPECT_EQ(test::await(app->available()), false) << "nobody serves notifications yet";
    FakeNotificationServer server(bus.connect(QStringLiteral("server")));
    ASSERT_TRUE(server.serve());
    EXPECT_EQ(test::await(app->available()), true);
    server.answersInformation = false;
    EXPECT_EQ(test::await(app->available()), false);

    // A connection made from an unregistered name is not connected; available() and show() must
    // still finish, with false and 0.
    FreedesktopNotifications offline(nullptr, QDBusConnection(QStringLiteral("no such connection")));
    EXPECT_EQ(test::await(offline.available()), false);
    EXPECT_EQ(test::await(offline.show({}, {})), quint32(0));
}

// Follows one reminder out and back: calendar file, Calendrier, NotificationCenter, app, bus and
// server, then the click from the server to the centre's activated signal.
TEST_F(DesktopNotifications, aMeetingReminderShowsItsRecordButtonAndItsClickComesBack) {
    FakeNotificationServer server(bus.connect(QStringLiteral("server")));
    ASSERT_TRUE(server.serve());

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("cals/work"));
    QFile ics(dir.filePath(QStringLiteral("cals/work/a.ics")));
    ASSERT_TRUE(ics.open(QIODevice::WriteOnly));
    // The meeting starts at 09:40 UTC and the manual clock stands at 09:30. Advancing it by 5 * 60
    // * 1000 milliseconds gives 09:35, which is why the body expected below says five minutes.
    ics.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:review\r\n"
              "DTSTAMP:20260101T000000Z\r\nDTSTART:20260301T094000Z\r\nDTEND:20260301T101000Z\r\n"
              "SUMMARY:Review\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ics.close();
    // Settings outlive a test, so they are cleared at both ends: a failed assertion returns early
    // and would skip the last clear.
    QSettings().clear();
    QSettings().setValue(QStringLiteral("seance.calendars"), QStringList{QStringLiteral("work")});
    auto clock =
        std::make_shared<test::ManualScheduler>(QDateTime(QDate(2026, 3, 1), QTime(9, 30), QTimeZone::utc()));
    NotificationCenter centre(clock, app.get());
    Calendrier watcher(Calendrier::Dependencies{dir.filePath(QStringLiteral("cals")), clock, &centre,
                                                AppGroup(dir.filePath("group"))});
    ASSERT_TRUE(test::awaitVoid(watcher.start()));
    ASSERT_EQ(centre.pendingRequests().size(), 2) << "authorised by the server's answer";

    clock->advance(5 * 60 * 1000);
    ASSERT_TRUE(test::spinUntil([&] { return !server.notified.isEmpty(); }));
    // Answers come back in order: once a later one is in, the app knows the id of the notification.
    ASSERT_EQ(test::await(app->available()), true);
    const auto& shown = server.notified.constFirst();
    EXPECT_EQ(shown.app, QStringLiteral("Nolvar"));
    EXPECT_EQ(shown.replaces, 0u);
    EXPECT_EQ(shown.timeout, -1) << "the server decides how long it shows";
    EXPECT_EQ(shown.summary, QStringLiteral("Review"));
    EXPECT_EQ(shown.body, QStringLiteral("Starts in five minutes."));
    EXPECT_EQ(shown.actions, QStringList({QStringLiteral("default"), QString(),
                                          QStringLiteral("seance.record"), QStringLiteral("Record")}));
    EXPECT_EQ(shown.hints.value(QStringLiteral("category")).toString(), QStringLiteral("seance.reminder"));
    EXPECT_TRUE(shown.hints.contains(QStringLiteral("sound-name")));

    QSignalSpy activated(&centre, &NotificationCenter::activated);
    // After one Notify nextId is 42, so this clicks 41.
    ASSERT_TRUE(server.emitSignal(QStringLiteral("ActionInvoked"),
                                  {server.nextId - 1, QStringLiteral("seance.record")}));
    ASSERT_TRUE(test::spinUntil([&] { return !activated.isEmpty(); }));
    EXPECT_EQ(activated[0][0].toString(), QStringLiteral("seance.record"));
    EXPECT_EQ(activated[0][1].toMap().value(QStringLiteral("uid")).toString(), QStringLiteral("review"));
    QSettings().clear();
}

TEST_F(DesktopNotifications, aNotificationWithoutCategoryOrSoundCarriesOnlyItsDefaultAction) {
    FakeNotificationServer server(bus.connect(QStringLiteral("server")));
    ASSERT_TRUE(server.serve());
    NotificationRequest request;
    request.content.title = QStringLiteral("Séance");
    request.content.body = QStringLiteral("Not sent yet.");
    request.content.sound = false;
    ASSERT_EQ(test::await(app->show(request, {})), std::optional<quint32>(41));
    ASSERT_EQ(server.notified.size(), 1);
    const auto& shown = server.notified.constFirst();
    EXPECT_EQ(shown.summary, QStringLiteral("Séance"));
    EXPECT_EQ(shown.body, QStringLiteral("Not sent yet."));
    EXPECT_EQ(shown.actions, QStringList({QStringLiteral("default"), QString()}));
    EXPECT_FALSE(shown.hints.contains(QStringLiteral("category")));
    EXPECT_FALSE(shown.hints.contains(QStringLiteral("sound-name")));
}

TEST_F(DesktopNotifications, signalsCountOnlyForItsOwnNotificationsFromTheServer) {
    FakeNotificationServer server(bus.connect(QStringLiteral("server")));
    ASSERT_TRUE(server.serve());
    // A connection of its own has a different unique name and does not own the service name; the
    // sender is the one thing that tells its forged signals from real ones.
    QDBusConnection other = bus.connect(QStringLiteral("other"));
    const quint32 id = show(QStringLiteral("Review"));
    ASSERT_NE(id, 0u);
    QSignalSpy invoked(app.get(), &NotificationSink::actionInvoked);
    QSignalSpy closed(app.get(), &NotificationSink::closed);

    // Another program speaking for the server, and the server speaking of a notification not ours.
    QDBusMessage forged = QDBusMessage::createSignal(path, service, QStringLiteral("ActionInvoked"));
    forged << uint(id) << QStringLiteral("seance.record");
    ASSERT_TRUE(other.send(forged));
    QDBusMessage forgedClose =
        QDBusMessage::createSignal(path, service, QStringLiteral("NotificationClosed"));
    forgedClose << uint(id) << uint(2);
    ASSERT_TRUE(other.send(forgedClose));
    // Waits until the bus has taken the forgeries, so that they reach the app ahead of the
    // server's own signals.
    settleBus(other);
    ASSERT_TRUE(
        server.emitSignal(QStringLiteral("ActionInvoked"), {uint(id + 7), QStringLiteral("seance.record")}));
    ASSERT_TRUE(server.emitSignal(QStringLiteral("NotificationClosed"), {uint(id + 7), uint(2)}));

    ASSERT_TRUE(server.emitSignal(QStringLiteral("ActionInvoked"), {uint(id), QStringLiteral("default")}));
    // The genuine click was sent last, so once it is in, the four signals before it have been
    // handled; a single entry in invoked and none in closed then prove that they were ignored.
    ASSERT_TRUE(test::spinUntil([&] { return !invoked.isEmpty(); }));
    ASSERT_EQ(invoked.size(), 1);
    EXPECT_EQ(invoked[0][0].toUInt(), id);
    EXPECT_EQ(invoked[0][1].toString(), QStringLiteral("default"));
    EXPECT_TRUE(closed.isEmpty());

    ASSERT_TRUE(server.emitSignal(QStringLiteral("NotificationClosed"), {uint(id), uint(2)}));
    ASSERT_TRUE(test::spinUntil([&] { return !closed.isEmpty(); }));
    EXPECT_EQ(closed[0][0].toUInt(), id);
    // Closed, it is no longer ours: a late click on it counts for nothing, nor does closing it again.
    ASSERT_TRUE(server.emitSignal(QStringLiteral("ActionInvoked"), {uint(id), QStringLiteral("default")}));
    ASSERT_TRUE(server.emitSignal(QStringLiteral("NotificationClosed"), {uint(id), uint(2)}));
    // Nothing may reach the server for an id already closed. The proof is the next close: calls
    // from one connection arrive in order, so when 42 is in the list, a call for 41 would stand
    // before it.
    app->close(id);
    const quint32 next = show(QStringLiteral("Later"));
    app->close(next);
    ASSERT_TRUE(test::spinUntil([&] { return !server.closedByApp.isEmpty(); }));
    EXPECT_EQ(server.closedByApp, QList<uint>({next}));
    ASSERT_TRUE(server.emitSignal(QStringLiteral("NotificationClosed"), {uint(next), uint(1)}));
    ASSERT_TRUE(test::spinUntil([&] { return closed.size() == 2; }));
    // Had the repeated close counted, this entry would carry 41 instead of 42.
    EXPECT_EQ(closed[1][0].toUInt(), next);
    EXPECT_EQ(invoked.size(), 1);
}

TEST_F(DesktopNotifications, followsTheServerWhenAnotherTakesItsPlace) {
    // The app starts before the desktop's notification service, which later restarts.
    FakeNotificationServer first(bus.connect(QStringLiteral("first")));
    ASSERT_TRUE(first.serve());
    const quint32 id = show(QStringLiteral("Review"));
    ASSERT_NE(id, 0u);
    QSignalSpy invoked(app.get(), &NotificationSink::actionInvoked);
    QSignalSpy closed(app.get(), &NotificationSink::closed);
    ASSERT_TRUE(first.emitSignal(QStringLiteral("ActionInvoked"), {uint(id), QStringLiteral("default")}));
    ASSERT_TRUE(test::spinUntil([&] { return invoked.size() == 1; }));

    // Its notifications go with it, and the new server numbers its own from the same start.
    first.leave();
    // The server sent no NotificationClosed; the app has to report the closing on its own when the
    // name loses its owner.
    ASSERT_TRUE(test::spinUntil([&] { return !closed.isEmpty(); }));
    EXPECT_EQ(closed[0][0].toUInt(), id);
    FakeNotificationServer second(bus.connect(QStringLiteral("second")));
    ASSERT_TRUE(second.serve());
    // The first server still has its connection, but its 41 now equals a number the second will
    // give out. Settling puts this signal on the bus before the second's.
    ASSERT_TRUE(first.emitSignal(QStringLiteral("ActionInvoked"), {uint(id), QStringLiteral("stale")}));
    first.settle();
    // Comes from the right sender, but the app's 41 was closed with the first server and the
    // second has not given it out yet.
    ASSERT_TRUE(
        second.emitSignal(QStringLiteral("ActionInvoked"), {uint(id), QStringLiteral("someone else's")}));
    const quint32 again = show(QStringLiteral("Planning"));
    ASSERT_EQ(again, id);
    ASSERT_TRUE(
        second.emitSignal(QStringLiteral("ActionInvoked"), {uint(again), QStringLiteral("seance.record")}));
    ASSERT_TRUE(test::spinUntil([&] { return invoked.size() >= 2; }));
    // The condition is never met, so this is a plain pause in which a stray signal could still
    // arrive and spoil the count.
    test::spinUntil([] { return false; }, 200);
    ASSERT_EQ(invoked.size(), 2);
    EXPECT_EQ(invoked[1][1].toString(), QStringLiteral("seance.record"));
    EXPECT_EQ(closed.size(), 1);
}

} // namespace

#include "DesktopNotificationsTest.moc"
