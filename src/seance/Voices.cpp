/*
 * Turns audio into voiceprints without blocking the caller. Loading and embedding both run on one
 * serial queue, and their results come back through futures that the coroutines await. Requests
 * made during the load share its future, and their total length is capped so that waiting audio
 * cannot pile up without limit.
 */
#include "seance/Voices.h"

#include "platform/sound/ClassicSpeakerEmbedder.h"
#include "platform/sound/SerialQueue.h"

#include <QPromise>
#include <QThread>

#include <qcoro/qcorofuture.h>

namespace nolvar {

Voices::Voices(SpeakerEmbedderLoader loader)
    : m_loader(std::move(loader)), m_worker(std::make_unique<SerialQueue>(QStringLiteral("seance.voices"))) {
    // QThread takes a priority only while it runs, so the queue must have started its thread by
    // now.
    m_worker->thread()->setPriority(QThread::LowPriority);
}

// Defined here because the header only declares SerialQueue, and unique_ptr needs the full type to
// delete it.
Voices::~Voices() = default;

Voices& Voices::shared() {
    static Voices* voices = new Voices(ClassicSpeakerEmbedder::loader());
    return *voices;
}

void Voices::load() {
    if (m_embedder || m_loading)
        return;
    auto promise = std::make_shared<QPromise<std::shared_ptr<SpeakerEmbedder>>>();
    m_loading = promise->future();
    promise->start();
    m_worker->async([loader = m_loader, promise] {
        std::shared_ptr<SpeakerEmbedder> embedder;
        if (loader)
            embedder = loader();
        // A missing loader gives a null embedder, which counts as a failed load.
        promise->addResult(embedder);
        promise->finish();
    });
}

QCoro::Task<std::shared_ptr<SpeakerEmbedder>> Voices::loadedEmbedder() {
    if (m_embedder)
        co_return m_embedder;
    load();
    // A copy of the future, since m_loading may be reset while this call is suspended.
    const QFuture<std::shared_ptr<SpeakerEmbedder>> loading = *m_loading;
    std::shared_ptr<SpeakerEmbedder> loaded = co_await loading;
    if (!loaded)
        m_loading.reset();
    m_embedder = loaded;
    co_return loaded;
}

QCoro::Task<std::optional<QVector<float>>> Voices::print(QVector<float> samples) {
    const double seconds = double(samples.size()) / 16000.0;
    if (seconds < 1)
        co_return std::nullopt;
    if (!m_embedder) {
        // With 290 seconds waiting, a request of 10 is still taken and one of 15 is refused.
        if (m_waiting + seconds > mostWaitingSeconds)
            co_return std::nullopt;
        m_waiting += seconds;
    }
    const std::shared_ptr<SpeakerEmbedder> embedder = co_await loadedEmbedder();
    if (m_waiting > 0)
        m_waiting = std::max(0.0, m_waiting - seconds);
    if (!embedder)
        co_return std::nullopt;
    auto promise = std::make_shared<QPromise<std::optional<std::vector<float>>>>();
    QFuture<std::optional<std::vector<float>>> made = promise->future();
    promise->start();
    // The task owns the samples and shares the embedder, so both outlive this call's own hold on
    // them.
    m_worker->async([embedder, samples = std::move(samples), promise] {
        promise->addResult(
            embedder->embed(std::span<const float>(samples.constData(), size_t(samples.size()))));
        promise->finish();
    });
    const std::optional<std::vector<float>> print = co_await made;
    if (!print)
        co_return std::nullopt;
    co_return QVector<float>(print->begin(), print->end());
}

} // namespace nolvar
