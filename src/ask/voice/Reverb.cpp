/*
 * Sums each stereo frame to mono and runs it through one bank of filters per channel; the two
 * sides differ only in their delay lengths. Each filter is a ring buffer whose contents and
 * position last between calls to wet(), so a second sound through the same object would begin with
 * the first one's tail.
 */
#include "ask/voice/Reverb.h"

#include <cmath>

namespace nolvar {

namespace {

// Freeverb's delay lengths at 44.1 kHz; the right channel is spread a little longer.
constexpr std::array<int, 8> combTuning = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, 4> allPassTuning = {556, 441, 341, 225};
constexpr int stereoSpread = 23;
constexpr float inputGain = 0.015f;

} // namespace

Reverb::Reverb(double sampleRate) {
    // At 48 kHz the first comb is 1215 samples long on the left and 1240 on the right. The minimum
    // of one keeps the modulo in the filters from dividing by zero.
    const double scale = sampleRate / 44100.0;
    for (int channel = 0; channel < 2; ++channel) {
        for (size_t i = 0; i < combTuning.size(); ++i)
            m_combs[channel][i].line.assign(
                size_t(std::max(1.0, std::round((combTuning[i] + channel * stereoSpread) * scale))), 0.f);
        for (size_t i = 0; i < allPassTuning.size(); ++i)
            m_allPasses[channel][i].line.assign(
                size_t(std::max(1.0, std::round((allPassTuning[i] + channel * stereoSpread) * scale))), 0.f);
    }
}

float Reverb::comb(Comb& c, float in) const {
    const float out = c.line[c.at];
    // Averages each echo with the one before, so high tones fade faster than low ones.
    c.store = out * (1 - m_damp) + c.store * m_damp;
    c.line[c.at] = in + c.store * m_feedback;
    c.at = (c.at + 1) % c.line.size();
    return out;
}

float Reverb::allPass(AllPass& a, float in) {
    const float delayed = a.line[a.at];
    const float out = delayed - in;
    a.line[a.at] = in + delayed * 0.5f;
    a.at = (a.at + 1) % a.line.size();
    return out;
}

std::vector<float> Reverb::wet(std::span<const float> stereo) {
    std::vector<float> out(stereo.size());
    // A lone last sample without a partner is skipped and its output stays 0.
    for (size_t frame = 0; frame + 1 < stereo.size(); frame += 2) {
        const float in = (stereo[frame] + stereo[frame + 1]) * inputGain;
        for (int channel = 0; channel < 2; ++channel) {
            float sum = 0;
            for (Comb& c : m_combs[channel])
                sum += comb(c, in);
            for (AllPass& a : m_allPasses[channel])
                sum = allPass(a, sum);
            out[frame + size_t(channel)] = sum;
        }
    }
    return out;
}

} // namespace nolvar
