#pragma once

#include <QHashFunctions>

namespace nolvar {

// The format of audio samples: 32-bit floats, channels interleaved frame by frame.
struct AudioFormat {
    double sampleRate = 0;
    int channels = 0;

    bool isValid() const { return sampleRate > 0 && channels > 0; }

    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

inline size_t qHash(const AudioFormat& format, size_t seed = 0) noexcept {
    return qHashMulti(seed, format.sampleRate, format.channels);
}

// The format the speech engines and voiceprints work in: 16 kHz mono.
inline constexpr AudioFormat speechFormat{16000, 1};

} // namespace nolvar
