#pragma once

#include <array>
#include <span>
#include <vector>

namespace nolvar {

// A small stereo room reverb of our own (parallel damped combs into series all-passes, as Freeverb lays
// them out), tuned to a medium hall. Processes interleaved stereo frames in place of nothing: it returns
// the wet signal alone.
class Reverb {
public:
    explicit Reverb(double sampleRate);

    // The wet signal of interleaved stereo input, frame for frame.
    std::vector<float> wet(std::span<const float> stereo);

private:
    struct Comb {
        std::vector<float> line;
        size_t at = 0;
        float store = 0;
    };
    struct AllPass {
        std::vector<float> line;
        size_t at = 0;
    };
    float comb(Comb& c, float in) const;
    static float allPass(AllPass& a, float in);

    std::array<std::array<Comb, 8>, 2> m_combs;
    std::array<std::array<AllPass, 4>, 2> m_allPasses;
    float m_feedback = 0.8f;
    float m_damp = 0.3f;
};

} // namespace nolvar
