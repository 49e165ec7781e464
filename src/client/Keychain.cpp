/*
 * Each operation runs one QtKeychain job as a coroutine. makeJob configures the job and hands over
 * ownership, then run starts it and waits until it has finished. Only read inspects the job's
 * error afterwards; save and remove complete alike whether the job succeeded or failed.
 */
#include "client/Keychain.h"

#include <QCoroSignal>
#include <QStringDecoder>
#include <qt6keychain/keychain.h>

#include <memory>

namespace nolvar {

namespace {

struct DeleteLater {
    // The coroutine can resume inside the job's own finished signal, so deletion is left to the
    // event loop.
    void operator()(QObject* o) const { o->deleteLater(); }
};

template <typename J>
std::unique_ptr<J, DeleteLater> makeJob(const QString& key) {
    std::unique_ptr<J, DeleteLater> job(new J(Keychain::service));
    // The unique_ptr owns the job, and read still needs its error and data after it finishes.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

template <typename J>
QCoro::Task<> run(J* job) {
    // A job may finish inside start(); the awaited signal only connects once the coroutine suspends.
    auto done = std::make_shared<bool>(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [done] { *done = true; });
    job->start();
    if (!*done)
        co_await qCoro(job, &QKeychain::Job::finished);
}

QCoro::Task<> removeItem(QString key) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    co_await run(job.get());
}

} // namespace

QCoro::Task<std::optional<QString>> Keychain::read(QString key) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        co_return std::nullopt;
    const QByteArray data = job->binaryData();
    // A saved empty string therefore reads back as nullopt, like a missing item.
    if (data.isEmpty())
        co_return std::nullopt;
    // Bytes that are not valid UTF-8 read as nothing stored.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        co_return std::nullopt;
    co_return text;
}

QCoro::Task<> Keychain::save(QString value, QString key) {
    // Awaited before the write starts, so the removal cannot delete the new value.
    co_await removeItem(key);
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setBinaryData(value.toUtf8());
    co_await run(job.get());
}

QCoro::Task<> Keychain::remove(QString key) { co_await removeItem(key); }

} // namespace nolvar
