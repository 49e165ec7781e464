/*
 * Runs a dbus-daemon on a configuration written to a temporary folder, reads the address it prints
 * and opens named connections to it. start() has to succeed before address() and connect() are of
 * use, as both rely on the address it stores last. The destructor closes the connections by their
 * recorded names, then stops the daemon.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace nolvar::test {

// A bus daemon of the test's own, everyone may talk to everyone; by default no services start on demand.
class PrivateBus {
public:
    struct Launch {
        // The desktop's session services start on demand, in the daemon's environment.
        bool activatable = false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    };

    ~PrivateBus() {
        for (const QString& name : std::as_const(m_names))
            QDBusConnection::disconnectFromBus(name);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000))
                m_daemon.kill();
        }
    }

    static bool installed() {
        return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
    }

    // Empty when the bus is up, else why it is not.
    QString start() { return start(Launch()); }
    QString start(const Launch& launch) {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the bus configuration");
        // The daemon makes its socket inside the temporary folder. Both values go into one arg()
        // call, so a %2 within the path would not be replaced.
        config.write(
            QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>unix:dir=%1</listen>%2<auth>EXTERNAL</auth>"
                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                .arg(m_dir.path(),
                     launch.activatable ? QStringLiteral("<standard_session_servicedirs/>") : QString())
                .toUtf8());
        config.close();
        QProcessEnvironment environment = launch.environment;
        // Otherwise the daemon would inherit the address of the session bus the test was started
        // from.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_daemon.setProcessEnvironment(environment);
        // With --nofork the daemon stays the process that m_daemon holds, so terminate() reaches
        // it; the address goes to standard output, read below.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        // Waits for a whole line, as output may come in pieces. The wait also fails when the
        // daemon exits, and its error output then tells why.
        while (!m_daemon.canReadLine())
            if (!m_daemon.waitForReadyRead(5000))
                return QStringLiteral("dbus-daemon gave no address: ") +
                       QString::fromUtf8(m_daemon.readAllStandardError());
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return {};
    }

    const QString& address() const { return m_address; }

    // A connection of its own, as another process's would be.
    QDBusConnection connect(const QString& name) {
        // Qt keeps connection names per process, so the object's address tells apart two buses
        // using the same name.
        const QString unique = name + QString::number(quintptr(this));
        m_names.append(unique);
        return QDBusConnection::connectToBus(m_address, unique);
    }

private:
    // Declared before m_daemon, so the folder is deleted after the process object is gone.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

// Returns once the bus has taken every message the connection sent before.
inline void settleBus(QDBusConnection connection) {
    // The call blocks until the reply, and the bus takes a connection's messages in order, so
    // earlier ones are in by then.
    connection.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
}

} // namespace nolvar::test
