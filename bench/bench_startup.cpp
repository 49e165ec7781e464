// Start-up time and memory of the signed-in main window against a bare Qt Widgets window.
//
// Without arguments the benchmark runs itself as child processes, alternately "--bare" (one empty window)
// and "--app" (the app's main window, signed in against an in-process stand-in service, with the device
// token in memory), several times each. Each child prints "painted <rss kB>" on its first painted frame and
// ends; the time counts from the child's start to that line. The last two lines are the ratio of the
// median times and the difference of the median resident memory in MB.

#include "client/API.h"
#include "client/TokenStore.h"
#include "design/Fonts.h"
#include "service/standin/StandIn.h"
#include "session/AppModel.h"
#include "shell/MainView.h"
#include "shell/NolvarApp.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace nolvar;

long residentKB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void report() {
    std::printf("painted %ld\n", residentKB());
    std::fflush(stdout);
    std::_Exit(0);
}

// Reports on the first paint of the watched kind of widget, once the event loop has drawn it.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<bool(QObject*)> watched) : m_watched(std::move(watched)) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen && m_watched(object)) {
            m_seen = true;
            QTimer::singleShot(0, [] { report(); });
        }
        return false;
    }

private:
    std::function<bool(QObject*)> m_watched;
    bool m_seen = false;
};

class MemoryStore final : public TokenStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        co_return key == TokenStore::deviceTokenKey ? std::optional<QString>(QStringLiteral("tok-bench"))
                                                    : std::nullopt;
    }
    QCoro::Task<> save(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

int runBare(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    FirstPaint watcher([&](QObject* object) { return object == &window; });
    app.installEventFilter(&watcher);
    window.resize(1180, 780);
    window.show();
    return app.exec();
}

int runApp(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setApplicationName(QStringLiteral("nolvar-bench"));
    QApplication::setOrganizationName(QStringLiteral("nolvar-bench"));
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    API::setTokenStore(std::make_shared<MemoryStore>());
    registerFonts();
    NolvarApp app;
    FirstPaint watcher([&](QObject* object) {
        return app.model().phase() == AppModel::Phase::signedIn && qobject_cast<MainView*>(object);
    });
    qapp.installEventFilter(&watcher);
    app.openMain();
    return qapp.exec();
}

struct Sample {
    double ms;
    long rssKB;
};

std::optional<Sample> runChild(const QString& mode, const QProcessEnvironment& env) {
    QProcess child;
    child.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {mode});
    if (!child.waitForStarted(10000))
        return std::nullopt;
    QByteArray out;
    while (!out.contains('\n') && child.waitForReadyRead(20000))
        out += child.readAllStandardOutput();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    child.waitForFinished(5000);
    const QList<QByteArray> words = out.trimmed().split(' ');
    if (words.size() != 2 || words[0] != "painted")
        return std::nullopt;
    return Sample{ms, words[1].toLong()};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int runBench(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    standin::StandIn service;
    const std::string profile =
        R"({"account":{"id":"acc-1","email":"ada@example.com","name":"Ada Lovelace","analytics":"no"},)"
        R"("workspace":{"id":"w1","name":"Personal","kind":"personal"},)"
        R"("workspaces":[{"id":"w1","name":"Personal","kind":"personal"}]})";
    std::string chats = R"({"chats":[)";
    // Appended piece by piece: a chain of operator+ starting from a C string trips GCC 12's -Wrestrict at
    // -O3.
    for (int i = 0; i < 60; ++i) {
        if (i)
            chats += ',';
        chats += R"({"id":"c)";
        chats += std::to_string(i);
        chats += R"(","title":"Chat )";
        chats += std::to_string(i);
        chats += R"(","updated_at":"2026-01-0)";
        chats += std::to_string(1 + i % 9);
        chats += R"(T09:00:00Z"})";
    }
    chats += "]}";
    service.on("GET", "/api/me", standin::Reply::json(200, profile));
    service.on("GET", "/api/chats", standin::Reply::json(200, chats));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NOLVAR_ORIGIN"), service.origin());
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("WAYLAND_DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const int runs = 7;
    std::vector<double> bareMs, appMs, bareKB, appKB;
    // One warm-up of each, so that both read their files from the page cache.
    runChild(QStringLiteral("--bare"), env);
    runChild(QStringLiteral("--app"), env);
    for (int i = 0; i < runs; ++i) {
        const auto bare = runChild(QStringLiteral("--bare"), env);
        const auto shown = runChild(QStringLiteral("--app"), env);
        if (!bare || !shown) {
            std::fprintf(stderr, "a child did not report its first frame\n");
            return 1;
        }
        bareMs.push_back(bare->ms);
        appMs.push_back(shown->ms);
        bareKB.push_back(double(bare->rssKB));
        appKB.push_back(double(shown->rssKB));
    }
    const double bareTime = median(bareMs);
    const double appTime = median(appMs);
    const double bareMB = median(bareKB) / 1024.0;
    const double appMB = median(appKB) / 1024.0;
    std::printf("bare window: %.1f ms to the first frame, %.1f MB resident (median of %d)\n", bareTime,
                bareMB, runs);
    std::printf("signed-in main window: %.1f ms to the first frame, %.1f MB resident (median of %d)\n",
                appTime, appMB, runs);
    std::printf("startup_vs_bare: %.2f\n", bareTime > 0 ? appTime / bareTime : 0.0);
    std::printf("rss_over_bare_mb: %.1f\n", appMB - bareMB);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("--bare"))
        return runBare(argc, argv);
    if (mode == QLatin1String("--app"))
        return runApp(argc, argv);
    return runBench(argc, argv);
}
