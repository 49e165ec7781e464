/*
 * Takes captured audio, meters it, converts it to the attached target format and hands the result
 * to both the voice tap and the analyzer's input. Timed buffers first have gaps in their timeline
 * filled with silence, so that the position in the output keeps matching the clock. One lock
 * guards the shared state but is released for conversion and delivery. Without an attached input
 * the audio is dropped, though the level still moves.
 */
#include "seance/AudioReceiver.h"

#include "seance/StreamClock.h"
#include "seance/VoiceTap.h"

#include <cmath>

namespace nolvar {

AudioReceiver::AudioReceiver(std::shared_ptr<VoiceTap> voice) : m_voice(std::move(voice)) {}

void AudioReceiver::attach(AudioFormat target, std::shared_ptr<AnalyzerInputStream> continuation) {
    std::lock_guard guard(m_lock);
    m_target = target;
    m_continuation = std::move(continuation);
}

void AudioReceiver::finishInput() {
    std::lock_guard guard(m_lock);
    if (m_continuation) {
        m_continuation->finish();
        m_continuation.reset();
    }
    // The next buffer after a new attach then builds a converter for the target set by that time.
    m_converter.reset();
}

void AudioReceiver::setClock(std::shared_ptr<StreamClock> clock) {
    std::lock_guard guard(m_lock);
    m_clock = std::move(clock);
    // The next timed buffer is measured against the new clock, not against the end of the last
    // buffer.
    m_expected.reset();
}

float AudioReceiver::lastLevel() const {
    std::lock_guard guard(m_lock);
    return m_lastLevel;
}

void AudioReceiver::didOutputSampleBuffer(const SampleBuffer& buffer) {
    if (!buffer.format.isValid() || !std::isfinite(buffer.format.sampleRate))
        return;
    // The silence has to go out before the buffer that follows it. It is not metered.
    fillGap(buffer);
    meter(buffer.samples, buffer.format.channels);
    feed(buffer.samples, buffer.format, nullptr);
}

void AudioReceiver::takeTapBuffer(const PcmBuffer& buffer) {
    if (!buffer.format.isValid())
        return;
    // Feeding may move the samples out, so it works on a copy, metered beforehand.
    PcmBuffer copy = buffer;
    meter(copy.samples, copy.format.channels);
    feed(copy.samples, copy.format, &copy);
}

void AudioReceiver::fillGap(const SampleBuffer& buffer) {
    if (!buffer.presentationTime || !std::isfinite(*buffer.presentationTime))
        return;
    const double time = *buffer.presentationTime;
    std::optional<double> reference;
    {
        std::lock_guard guard(m_lock);
        if (m_expected)
            reference = m_expected;
        else if (m_clock)
            reference = m_clock->originOr(time);
        const bool timed = buffer.duration && std::isfinite(*buffer.duration);
        const double wholeRate = std::trunc(buffer.format.sampleRate);
        // Updated even when no gap is filled or the audio is dropped later, so each gap is
        // measured from the previous timed buffer.
        m_expected = time + (timed ? *buffer.duration : double(buffer.frameCount()) / wholeRate);
    }
    if (!reference)
        return;
    const double gap = time - *reference;
    // Differences up to 20 ms count as jitter, and overlaps or jumps of 600 s and more are left
    // alone.
    if (!(gap > 0.02 && gap < 600))
        return;
    // Times are doubles: a hair of rounding must not cost a sample.
    qint64 frames = qint64(gap * buffer.format.sampleRate + 1e-6);
    const qint64 second = qint64(buffer.format.sampleRate);
    while (frames > 0 && second > 0) {
        // At most one second per buffer: a gap of 2.5 s at 48000 Hz goes out as 48000, 48000 and
        // 24000 frames.
        const qint64 count = std::min(frames, second);
        PcmBuffer silence(buffer.format, count);
        feed(silence.samples, silence.format, &silence);
        frames -= count;
    }
}

void AudioReceiver::meter(std::span<const float> samples, int channels) {
    if (samples.empty() || channels <= 0)
        return;
    float peak = 0;
    // Looks at the first channel of every eighth frame; in stereo that is samples 0, 16, 32.
    const size_t stride = size_t(channels) * 8;
    for (size_t i = 0; i < samples.size(); i += stride)
        peak = std::max(peak, std::abs(samples[i]));
    std::lock_guard guard(m_lock);
    // Rises at once and falls by a quarter per buffer: 0.8, then 0.6 and 0.45 in silence.
    m_lastLevel = std::max(m_lastLevel * 0.75f, peak);
}

void AudioReceiver::feed(std::span<const float> samples, AudioFormat format, PcmBuffer* owned) {
    std::shared_ptr<AnalyzerInputStream> continuation;
    std::shared_ptr<AudioConverter> converter;
    AudioFormat target;
    {
        std::lock_guard guard(m_lock);
        if (!m_target || !m_continuation)
            return;
        // The local shared pointers keep both objects alive if finishInput runs during the
        // conversion.
        continuation = m_continuation;
        target = *m_target;
        if (!m_converter || !m_sourceFormat || *m_sourceFormat != format) {
            m_converter = AudioConverter::make(format, target);
            // Many channels to one: the first alone. Stereo is mixed down evenly.
            if (m_converter && format.channels >= 3 && target.channels == 1)
                m_converter->setChannelMap({0});
            m_sourceFormat = format;
        }
        converter = m_converter;
    }
    PcmBuffer out;
    if (format == target) {
        out =
            owned ? std::move(*owned) : PcmBuffer(format, std::vector<float>(samples.begin(), samples.end()));
    } else {
        if (!converter)
            return;
        out.format = target;
        // Room, not a limit: 4800 stereo samples at 48000 Hz going to 16000 Hz mono reserve 800 +
        // 1024.
        out.samples.reserve(
            size_t(double(samples.size() / size_t(format.channels)) * target.sampleRate / format.sampleRate) +
            1024);
        if (!converter->convert(samples, out.samples) || out.frameLength() == 0)
            return;
    }
    // The tap reads the buffer before the recogniser's input takes it over; both get the same audio.
    m_voice->write(out);
    continuation->yield(std::move(out));
}

} // namespace nolvar
