#include "platform/XdgOpen.h"

#include "client/Latch.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

namespace nolvar {

QCoro::Task<bool> XdgOpen::open(QUrl link, int patience) {
    auto answer = Latch<bool>::make();
    // The process outlives this call when the program it runs stays in the foreground; it is let go once it
    // ends. Quitting kills xdg-open alone, never the browser it started.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({link.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, answer](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         answer->set(false);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, answer](int code, QProcess::ExitStatus status) {
                         answer->set(status == QProcess::NormalExit && code == 0);
                         process->deleteLater();
                     });
    QTimer::singleShot(patience, process, [answer] { answer->set(true); });
    process->start();
    auto waiting = answer->wait();
    const bool opened = co_await waiting;
    co_return opened;
}

QCoro::Task<std::optional<QString>> XdgOpen::schemeHandler(QString scheme) {
    auto answer = Latch<std::optional<QString>>::make();
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(QStringLiteral("xdg-mime"));
    process->setArguments(
        {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, answer](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         answer->set(std::nullopt);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, answer](int code, QProcess::ExitStatus status) {
                         if (status == QProcess::NormalExit && code == 0)
                             answer->set(QString::fromUtf8(process->readAllStandardOutput()).trimmed());
                         else
                             answer->set(std::nullopt);
                         process->deleteLater();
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
