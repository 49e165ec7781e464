#pragma once

#include "platform/sound/AudioFormat.h"

#include <optional>
#include <span>

namespace nolvar {

// One buffer of a capture stream, as an output receives it. The samples belong to the stream and are
// valid only during the call that hands the buffer over.
struct SampleBuffer {
    // Invalid when the stream could not describe the audio.
    AudioFormat format;
    std::span<const float> samples;
    // Seconds on the capture stream's clock; none when the stream could not time the buffer.
    std::optional<double> presentationTime;
    std::optional<double> duration;

    qsizetype frameCount() const {
        return format.channels > 0 ? qsizetype(samples.size()) / format.channels : 0;
    }
};

} // namespace nolvar
