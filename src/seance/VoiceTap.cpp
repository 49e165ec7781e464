/*
 * Converts incoming audio to one format, keeps the latest stretch in a ring and cuts pieces out of
 * it by time. The running count of samples ties it together: sample k sits in slot k modulo the
 * capacity, and the count tells which samples the ring still holds. One lock guards the ring and
 * the count, as writing and cutting may happen on different threads.
 */
#include "seance/VoiceTap.h"

#include <cmath>

namespace nolvar {

VoiceTap::VoiceTap() : m_ring(size_t(capacity), 0.0f) {}

// The caller holds the lock. Null samples stand for silence, and the count moves only after the
// loop, whose slots are worked out from it.
void VoiceTap::append(const float* samples, qint64 count) {
    for (qint64 i = 0; i < count; ++i)
        m_ring[size_t((m_written + i) % capacity)] = samples ? samples[i] : 0.0f;
    m_written += count;
}

void VoiceTap::write(const PcmBuffer& buffer) {
    std::lock_guard guard(m_lock);
    // A converter that could not be made is tried again with the next buffer, even in the same
    // format.
    if (!m_converter || !m_sourceFormat || *m_sourceFormat != buffer.format) {
        m_converter = AudioConverter::make(buffer.format, m_target);
        // Mono keeps the first channel only; the others are dropped, not mixed.
        if (m_converter && buffer.format.channels >= 2)
            m_converter->setChannelMap({0});
        m_sourceFormat = buffer.format;
    }
    m_output.clear();
    if (m_converter && m_converter->convert(buffer.samples, m_output)) {
        append(m_output.data(), qint64(m_output.size()));
        return;
    }
    // Silence of the buffer's length keeps the tap in step with the channel's timeline.
    if (buffer.format.sampleRate > 0 && std::isfinite(buffer.format.sampleRate))
        append(nullptr, qint64(double(buffer.frameLength()) * double(sampleRate) / buffer.format.sampleRate));
}

std::optional<QVector<float>> VoiceTap::snippet(double from, double to) const {
    if (!std::isfinite(from) || !std::isfinite(to))
        return std::nullopt;
    // Times beyond what a 64-bit sample number holds give nothing either.
    constexpr double limit = 9.0e18;
    const double fromSamples = std::trunc(from * double(sampleRate));
    const double toSamples = std::trunc(to * double(sampleRate));
    // Checked while still doubles, because converting one outside the range of qint64 is
    // undefined.
    if (std::abs(fromSamples) >= limit || std::abs(toSamples) >= limit)
        return std::nullopt;
    std::lock_guard guard(m_lock);
    const qint64 start = std::max<qint64>(0, qint64(fromSamples));
    const qint64 end = std::min<qint64>(m_written, qint64(toSamples));
    // With 2,000,000 samples written, the oldest one held is 80,000, at 5 seconds: a stretch from
    // 4 seconds gives nothing rather than a shortened piece.
    if (end - start < sampleRate || start < m_written - capacity)
        return std::nullopt;
    QVector<float> samples(end - start);
    for (qint64 k = start; k < end; ++k)
        samples[k - start] = m_ring[size_t(k % capacity)];
    return samples;
}

qint64 VoiceTap::written() const {
    std::lock_guard guard(m_lock);
    return m_written;
}

} // namespace nolvar
