#pragma once

#include <span>

namespace nolvar {

// Tells speech from silence in 16 kHz audio, 10 ms at a time, against a noise floor that follows the room.
class VoiceActivity {
public:
    static constexpr int frameSamples = 160;
    // Speech begins after this many speech frames among the last `onsetWindow`.
    static constexpr int onsetFrames = 8;
    static constexpr int onsetWindow = 12;
    // Speech ends after this many frames without speech.
    static constexpr int hangoverFrames = 45;

    enum class Change { none, began, ended };

    // Reads one frame of frameSamples samples.
    Change push(std::span<const float> frame);
    bool inSpeech() const { return m_inSpeech; }
    double noiseFloor() const { return m_floor; }

private:
    bool m_inSpeech = false;
    bool m_primed = false;
    double m_floor = -70;
    unsigned m_recent = 0; // one bit per frame of the onset window, newest lowest
    int m_quiet = 0;
};

} // namespace nolvar
