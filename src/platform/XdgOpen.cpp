#include "platform/XdgOpen.h"

#include "client/Latch.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <functional>

namespace nolvar {

namespace {

// Starts one of the desktop's tools, its input and errors going nowhere, and lets it go once it ends.
// `ended` hears the end (none when it could not be started); the process outlives its caller, so that a
// program run in the foreground is not cut short. Quitting kills the tool alone, never what it started.
QProcess* runTool(const QString& program, const QStringList& arguments,
                  std::function<void(QProcess* process, std::optional<int> code)> ended) {
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, ended](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         ended(process, std::nullopt);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, ended](int code, QProcess::ExitStatus status) {
                         ended(process, status == QProcess::NormalExit ? std::optional<int>(code) : -1);
                         process->deleteLater();
                     });
    return process;
}

} // namespace

QCoro::Task<bool> XdgOpen::open(QUrl link, int patience) {
    auto answer = Latch<bool>::make();
    QProcess* process = runTool(QStringLiteral("xdg-open"), {link.toString(QUrl::FullyEncoded)},
                                [answer](QProcess*, std::optional<int> code) { answer->set(code == 0); });
    process->setStandardOutputFile(QProcess::nullDevice());
    QTimer::singleShot(patience, process, [answer] { answer->set(true); });
    process->start();
    auto waiting = answer->wait();
    const bool opened = co_await waiting;
    co_return opened;
}

QCoro::Task<std::optional<QString>> XdgOpen::schemeHandler(QString scheme) {
    auto answer = Latch<std::optional<QString>>::make();
    QProcess* process = runTool(
        QStringLiteral("xdg-mime"),
        {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme},
        [answer](QProcess* ended, std::optional<int> code) {
            if (code == 0)
                answer->set(QString::fromUtf8(ended->readAllStandardOutput()).trimmed());
            else
                answer->set(std::nullopt);
        });
    // xdg-mime only reads files: one that hangs is killed with its answer unknown.
    QTimer::singleShot(patienceMs, process, [process, answer] {
        answer->set(std::nullopt);
        process->kill();
    });
    process->start();
    auto waiting = answer->wait();
    const std::optional<QString> handler = co_await waiting;
    co_return handler;
}

} // namespace nolvar
