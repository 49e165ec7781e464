// The widget host as a user runs it: nolvar-widgets with the four widgets placed (one of each kind, the Tasks
// and Brain widgets large) over a glance with a summary being written, in a config and runtime folder of its
// own. Prints the host's resident memory once it has drawn everything, and the processor time it used while
// idle, per minute.
//   bench_widgets [idle seconds, default 60]

#include "client/AppGroup.h"
#include "client/GlanceStore.h"
#include "widgets/model/GlanceWording.h"
#include "widgets/model/Placements.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <cstdio>

namespace {

// Resident set size in kB from /proc/<pid>/status; -1 when unreadable.
long residentKB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// User plus system processor time in milliseconds from /proc/<pid>/stat; -1 when unreadable.
double cpuMs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command name may hold spaces: the fields after it start past the last ")".
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int idleSeconds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 60;

    QTemporaryDir config;
    QTemporaryDir runtime;
    if (!config.isValid() || !runtime.isValid())
        return 1;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString folder = QDir(config.path()).filePath(QStringLiteral("nolvar"));
    const nolvar::AppGroup group(folder);
    nolvar::writeGlance(nolvar::sampleGlance(QDateTime::currentDateTime()), true, group);
    QList<nolvar::Placement> placements = {
        nolvar::PlacementStore::make(QStringLiteral("com.tesquaar.app.coming-up"),
                                     nolvar::WidgetFamily::medium),
        nolvar::PlacementStore::make(QStringLiteral("com.tesquaar.app.ask"), nolvar::WidgetFamily::medium),
        nolvar::PlacementStore::make(QStringLiteral("com.tesquaar.app.tasks"), nolvar::WidgetFamily::large),
        nolvar::PlacementStore::make(QStringLiteral("com.tesquaar.app.brain"), nolvar::WidgetFamily::large),
    };
    if (!nolvar::PlacementStore(QDir(folder).filePath(QStringLiteral("widgets.json"))).save(placements))
        return 1;

    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    if (!environment.contains(QStringLiteral("DISPLAY")) &&
        !environment.contains(QStringLiteral("WAYLAND_DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(environment);
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral(NOLVAR_WIDGETS_PATH), {QStringLiteral("--board")});
    if (!host.waitForStarted(10000)) {
        std::fprintf(stderr, "nolvar-widgets did not start\n");
        return 1;
    }
    // Time to draw every widget and settle.
    QThread::sleep(4);
    const qint64 pid = host.processId();
    const long rss = residentKB(pid);
    const double before = cpuMs(pid);
    QThread::sleep(idleSeconds);
    const double after = cpuMs(pid);
    const bool running = host.state() == QProcess::Running && rss > 0 && before >= 0 && after >= 0;
    host.terminate();
    if (!host.waitForFinished(5000))
        host.kill();
    if (!running) {
        std::fprintf(stderr, "nolvar-widgets ended early\n");
        return 1;
    }
    std::printf("host_rss_mb: %.1f\n", double(rss) / 1024.0);
    std::printf("idle_cpu_ms_per_min: %.1f\n", (after - before) * 60.0 / double(idleSeconds));
    std::printf("idle_seconds: %d\n", idleSeconds);
    return 0;
}
