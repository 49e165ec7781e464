#pragma once

#include "platform/sound/SpeakerEmbedder.h"

#include <QFuture>
#include <QVector>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace nolvar {

class SerialQueue;

// Makes voiceprints: loads the speaker embedder once per process, in the background, and asks it for the
// print of a stretch of 16 kHz mono audio. Used from the main thread; the embedder runs on a low-priority
// thread of its own.
class Voices {
public:
    static constexpr double mostWaitingSeconds = 300;

    explicit Voices(SpeakerEmbedderLoader loader);
    ~Voices();
    Voices(const Voices&) = delete;
    Voices& operator=(const Voices&) = delete;

    // The one instance, with this computer's classic embedder; never released.
    static Voices& shared();

    // Starts loading the embedder unless it is loaded or loading.
    void load();
    // The embedder, loaded if need be; none when the load failed (the next call tries again).
    QCoro::Task<std::shared_ptr<SpeakerEmbedder>> loadedEmbedder();
    // The voiceprint of the samples; none under one second, when too much audio already waits for the
    // embedder to load, when the load failed or when no print could be made.
    QCoro::Task<std::optional<QVector<float>>> print(QVector<float> samples);

    // Seconds of audio in requests that wait for the load.
    double waiting() const { return m_waiting; }
    bool isLoaded() const { return m_embedder != nullptr; }

private:
    SpeakerEmbedderLoader m_loader;
    std::shared_ptr<SpeakerEmbedder> m_embedder;
    std::optional<QFuture<std::shared_ptr<SpeakerEmbedder>>> m_loading;
    double m_waiting = 0;
    std::unique_ptr<SerialQueue> m_worker;
};

} // namespace nolvar
