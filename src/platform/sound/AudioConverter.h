#pragma once

#include "platform/sound/AudioFormat.h"

#include <memory>
#include <span>
#include <vector>

struct soxr;

namespace nolvar {

// Converts audio from one format to another: picks or mixes channels, then resamples. The resampler keeps
// its state from one buffer to the next, so a stream converted buffer by buffer stays continuous.
class AudioConverter {
public:
    // None when the formats are invalid or the channel layouts cannot be mapped (only to mono, to the same
    // channel count, or from mono).
    static std::unique_ptr<AudioConverter> make(AudioFormat from, AudioFormat to);
    ~AudioConverter();
    AudioConverter(const AudioConverter&) = delete;
    AudioConverter& operator=(const AudioConverter&) = delete;

    const AudioFormat& from() const { return m_from; }
    const AudioFormat& to() const { return m_to; }

    // Output channel i takes input channel map[i] alone. Without a map a mono output mixes every input
    // channel evenly. Entries outside the input's channels are refused (the map stays as it was).
    bool setChannelMap(std::vector<int> map);
    const std::vector<int>& channelMap() const { return m_map; }

    // Appends the converted frames of the input to output; false when the input is not whole frames of
    // the source format or the resampler fails.
    bool convert(std::span<const float> input, std::vector<float>& output);

private:
    AudioConverter(AudioFormat from, AudioFormat to);
    void remix(std::span<const float> input, std::vector<float>& mixed) const;

    AudioFormat m_from;
    AudioFormat m_to;
    std::vector<int> m_map;
    soxr* m_resampler = nullptr;
    std::vector<float> m_mixed;
};

} // namespace nolvar
