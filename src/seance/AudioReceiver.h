#pragma once

#include "platform/sound/AnalyzerInputStream.h"
#include "platform/sound/AudioConverter.h"
#include "platform/sound/PcmBuffer.h"
#include "platform/sound/SampleBuffer.h"

#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace nolvar {

class StreamClock;
class VoiceTap;

// The bridge from a capture source to a channel's recogniser and voice tap: meters every buffer, fills the
// gaps of a capture stream with silence on the timeline shared with the other channel, converts to the
// recogniser's format and hands each buffer over. Fed by one source at a time, on that source's thread.
class AudioReceiver {
public:
    explicit AudioReceiver(std::shared_ptr<VoiceTap> voice);

    // From the main thread: the recogniser's format and its input; buffers flow from now on.
    void attach(AudioFormat target, std::shared_ptr<AnalyzerInputStream> continuation);
    // From the channel's queue (or the main thread once nothing feeds it): ends the recogniser's input;
    // later buffers are dropped.
    void finishInput();
    // From the capture source as a stream starts: the clock shared with the other channel.
    void setClock(std::shared_ptr<StreamClock> clock);

    // A capture stream's buffer, on the channel's queue.
    void didOutputSampleBuffer(const SampleBuffer& buffer);
    // A microphone tap's buffer, on the tap's thread: no clock, no gaps.
    void takeTapBuffer(const PcmBuffer& buffer);

    // The decaying peak of the incoming audio, 0 to 1.
    float lastLevel() const;

private:
    void fillGap(const SampleBuffer& buffer);
    void meter(std::span<const float> samples, int channels);
    void feed(std::span<const float> samples, AudioFormat format, PcmBuffer* owned);

    const std::shared_ptr<VoiceTap> m_voice;
    mutable std::mutex m_lock;
    float m_lastLevel = 0;
    std::optional<AudioFormat> m_target;
    std::shared_ptr<AudioConverter> m_converter;
    std::optional<AudioFormat> m_sourceFormat;
    std::shared_ptr<AnalyzerInputStream> m_continuation;
    std::shared_ptr<StreamClock> m_clock;
    std::optional<double> m_expected;
};

} // namespace nolvar
