#include "platform/sound/AudioConverter.h"

#include <soxr.h>

#include <cmath>

namespace nolvar {

std::unique_ptr<AudioConverter> AudioConverter::make(AudioFormat from, AudioFormat to) {
    if (!from.isValid() || !to.isValid() || !std::isfinite(from.sampleRate) || !std::isfinite(to.sampleRate))
        return nullptr;
    if (to.channels != 1 && to.channels != from.channels && from.channels != 1)
        return nullptr;
    std::unique_ptr<AudioConverter> converter(new AudioConverter(from, to));
    if (from.sampleRate != to.sampleRate) {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        // Medium quality keeps speech clean below 8 kHz at a fraction of the cost of the default.
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_MQ, 0);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        converter->m_resampler = soxr_create(from.sampleRate, to.sampleRate, unsigned(to.channels), &error,
                                             &io, &quality, &runtime);
        if (error || !converter->m_resampler)
            return nullptr;
    }
    return converter;
}

AudioConverter::AudioConverter(AudioFormat from, AudioFormat to) : m_from(from), m_to(to) {}

AudioConverter::~AudioConverter() {
    if (m_resampler)
        soxr_delete(m_resampler);
}

bool AudioConverter::setChannelMap(std::vector<int> map) {
    for (int channel : map)
        if (channel < 0 || channel >= m_from.channels)
            return false;
    if (!map.empty() && int(map.size()) != m_to.channels)
        return false;
    m_map = std::move(map);
    return true;
}

void AudioConverter::remix(std::span<const float> input, std::vector<float>& mixed) const {
    const size_t inChannels = size_t(m_from.channels);
    const size_t outChannels = size_t(m_to.channels);
    const size_t frames = input.size() / inChannels;
    mixed.resize(frames * outChannels);
    for (size_t f = 0; f < frames; ++f) {
        const float* frame = input.data() + f * inChannels;
        float* out = mixed.data() + f * outChannels;
        if (!m_map.empty()) {
            for (size_t c = 0; c < outChannels; ++c)
                out[c] = frame[m_map[c]];
        } else if (outChannels == inChannels) {
            std::copy(frame, frame + inChannels, out);
        } else if (inChannels == 1) {
            std::fill(out, out + outChannels, frame[0]);
        } else {
            float sum = 0;
            for (size_t c = 0; c < inChannels; ++c)
                sum += frame[c];
            out[0] = sum / float(inChannels);
        }
    }
}

bool AudioConverter::convert(std::span<const float> input, std::vector<float>& output) {
    if (input.size() % size_t(m_from.channels) != 0)
        return false;
    std::span<const float> mixed = input;
    if (m_from.channels != m_to.channels || !m_map.empty()) {
        remix(input, m_mixed);
        mixed = m_mixed;
    }
    if (!m_resampler) {
        output.insert(output.end(), mixed.begin(), mixed.end());
        return true;
    }
    const size_t channels = size_t(m_to.channels);
    const size_t inFrames = mixed.size() / channels;
    const double ratio = m_to.sampleRate / m_from.sampleRate;
    size_t consumed = 0;
    // The resampler may hold back a little; a generous room lets one call take the whole buffer.
    while (true) {
        const size_t room = size_t(double(inFrames - consumed) * ratio) + 1024;
        const size_t start = output.size();
        output.resize(start + room * channels);
        size_t used = 0;
        size_t produced = 0;
        soxr_error_t error = soxr_process(m_resampler, mixed.data() + consumed * channels,
                                          inFrames - consumed, &used, output.data() + start, room, &produced);
        output.resize(start + produced * channels);
        if (error)
            return false;
        consumed += used;
        if (consumed >= inFrames && produced < room)
            return true;
        if (used == 0 && produced == 0)
            return true;
    }
}

} // namespace nolvar
