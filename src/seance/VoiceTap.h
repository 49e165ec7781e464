#pragma once

#include "platform/sound/AudioConverter.h"
#include "platform/sound/PcmBuffer.h"

#include <QVector>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace nolvar {

// A channel's last 120 seconds of audio as 16 kHz mono, fed with exactly what the channel's recogniser
// reads, so that sample k lies at k / 16000 seconds on the channel's timeline.
class VoiceTap {
public:
    static constexpr qint64 sampleRate = 16000;
    static constexpr qint64 capacity = 120 * sampleRate;

    VoiceTap();

    // From the thread that feeds the channel. A buffer that cannot be converted still advances the
    // timeline, as silence, so that later stretches are cut from the right audio.
    void write(const PcmBuffer& buffer);
    // The samples from one time to another (seconds); none when under one second of received audio, when
    // the first sample has left the ring, or when a time is not a finite number.
    std::optional<QVector<float>> snippet(double from, double to) const;
    // Samples ever written.
    qint64 written() const;

private:
    void append(const float* samples, qint64 count);

    mutable std::mutex m_lock;
    std::vector<float> m_ring;
    qint64 m_written = 0;
    std::unique_ptr<AudioConverter> m_converter;
    std::optional<AudioFormat> m_sourceFormat;
    const AudioFormat m_target = speechFormat;
    std::vector<float> m_output;
};

} // namespace nolvar
