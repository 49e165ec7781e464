#pragma once

// A private PulseAudio server for tests, on a socket in a temporary folder, with only the devices a test
// loads; the same server as the séance's capture tests start.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <csignal>
#include <numbers>
#include <vector>

namespace nolvar::test {

// A sound server of the test's own. Its configuration loads the devices given and then the socket, so
// that a client that reaches the socket finds every device in place.
class PrivatePulse {
public:
    ~PrivatePulse() {
        if (m_player.state() != QProcess::NotRunning) {
            m_player.kill();
            m_player.waitForFinished(5000);
        }
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000))
                kill();
        }
    }

    static bool installed() {
        return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty();
    }

    // Empty when the server is up, else why it is not.
    QString start(const QStringList& devices) {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        QStringList script = devices;
        script << QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1")
                      .arg(socket());
        QFile file(path(QStringLiteral("server.pa")));
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the server's configuration");
        file.write(script.join(u'\n').toUtf8() + '\n');
        file.close();

        // All of the server's state stays in the folder, and it stays off the session bus the tests share.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("PULSE_SERVER"));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), path(QStringLiteral("runtime")));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), path(QStringLiteral("state")));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + path(QStringLiteral("no-bus")));
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.setStandardOutputFile(path(QStringLiteral("server.log")));
        m_daemon.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("-F"), file.fileName(),
                        QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"),
                        QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
                        QStringLiteral("--log-target=stderr")});
        if (!m_daemon.waitForStarted(5000))
            return QStringLiteral("pulseaudio did not start: ") + m_daemon.errorString();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            if (m_daemon.state() == QProcess::NotRunning)
                return QStringLiteral("pulseaudio ended: ") + log();
            if (QFileInfo::exists(socket()) && !pactl({QStringLiteral("info")}).isEmpty())
                return {};
            QThread::msleep(50);
        }
        return QStringLiteral("pulseaudio never answered: ") + log();
    }

    QString server() const { return QStringLiteral("unix:") + socket(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Runs pactl against this server; its output, empty when it failed.
    QString pactl(const QStringList& arguments) const { return run(QStringLiteral("pactl"), arguments); }

    // The record streams the server holds open.
    qsizetype recordStreams() const {
        return pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")})
            .split(u'\n', Qt::SkipEmptyParts)
            .size();
    }

    // Plays a 440 Hz tone on the sink for the given seconds, as another program would.
    bool playTone(const QString& sink, double seconds) {
        constexpr int rate = 48000;
        std::vector<float> samples(size_t(seconds * rate) * 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * float(std::sin(2 * std::numbers::pi * 440 * double(i / 2) / rate));
        m_player.setProcessEnvironment(clientEnvironment());
        m_player.start(QStringLiteral("pacat"),
                       {QStringLiteral("--playback"), QStringLiteral("--device=") + sink,
                        QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                        QStringLiteral("--channels=2")});
        if (!m_player.waitForStarted(5000))
            return false;
        m_player.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size() * sizeof(float)));
        m_player.closeWriteChannel();
        return true;
    }

    // Ends the server at once, as a crash would.
    void kill() {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    // Freezes the server, as a machine under load would, and lets it go on.
    void pause() { ::kill(pid_t(m_daemon.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(m_daemon.processId()), SIGCONT); }

    QString log() const {
        QFile file(path(QStringLiteral("server.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString socket() const { return path(QStringLiteral("native")); }

    QProcessEnvironment clientEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), server());
        env.insert(QStringLiteral("PULSE_COOKIE"), path(QStringLiteral("cookie")));
        return env;
    }

    QString run(const QString& program, const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(clientEnvironment());
        process.start(program, arguments);
        if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return {};
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        return out.isEmpty() ? QStringLiteral("\n") : out;
    }

    QTemporaryDir m_dir{QStringLiteral("/tmp/nolvar-pulse-XXXXXX")};
    QProcess m_daemon;
    QProcess m_player;
};

} // namespace nolvar::test
