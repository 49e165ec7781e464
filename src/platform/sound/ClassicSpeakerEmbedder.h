#pragma once

#include "platform/sound/SpeakerEmbedder.h"

#include <utility>
#include <vector>

namespace nolvar {

// A voiceprint from classical measures of the voice, with no trained network and nothing to download:
// the mean and spread of the cepstrum (the shape of the vocal tract) over the louder frames, and the
// level and range of the pitch, centred and scaled by constants measured once on a range of voices, then
// scaled to unit length.
class ClassicSpeakerEmbedder : public SpeakerEmbedder {
public:
    static constexpr int cepstra = 16;
    static constexpr int dimensions = 2 * cepstra + 3;

    ClassicSpeakerEmbedder();
    std::optional<std::vector<float>> embed(std::span<const float> samples) override;

    // The raw measures before centring and scaling; none when the audio holds too little voice.
    std::optional<std::vector<double>> measures(std::span<const float> samples);
    static SpeakerEmbedderLoader loader();

private:
    // In place, on real and imaginary parts of a power-of-two length up to 1024.
    void fft(std::vector<float>& re, std::vector<float>& im);
    std::vector<float> m_window;
    std::vector<std::vector<float>> m_mel;
    std::vector<std::pair<int, int>> m_melSpan;
    std::vector<float> m_power;
    std::vector<std::vector<float>> m_dct;
    std::vector<float> m_hann;
    std::vector<float> m_twiddleRe, m_twiddleIm;
    std::vector<float> m_re, m_im;
    std::vector<float> m_pitchRe, m_pitchIm;
};

} // namespace nolvar
