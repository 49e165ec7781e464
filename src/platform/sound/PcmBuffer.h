#pragma once

#include "platform/sound/AudioFormat.h"

#include <QtGlobal>

#include <span>
#include <vector>

namespace nolvar {

// A stretch of audio that owns its samples, interleaved in its format.
struct PcmBuffer {
    AudioFormat format;
    std::vector<float> samples;

    PcmBuffer() = default;
    PcmBuffer(AudioFormat f, std::vector<float> s) : format(f), samples(std::move(s)) {}
    // A buffer of silence of the given length.
    PcmBuffer(AudioFormat f, qsizetype frames)
        : format(f), samples(size_t(std::max<qsizetype>(frames, 0)) * size_t(std::max(f.channels, 0))) {}

    qsizetype frameLength() const {
        return format.channels > 0 ? qsizetype(samples.size()) / format.channels : 0;
    }
    std::span<const float> view() const { return samples; }

    friend bool operator==(const PcmBuffer&, const PcmBuffer&) = default;
};

} // namespace nolvar
