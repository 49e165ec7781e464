#include "platform/sound/VoiceActivity.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace nolvar {

namespace {
// Digital silence would drag the floor down forever; speech must also rise above a plain loudness mark.
constexpr double lowestFloor = -70;
constexpr double quietestSpeech = -55;
constexpr double marginOverFloor = 12;
} // namespace

VoiceActivity::Change VoiceActivity::push(std::span<const float> frame) {
    double power = 0;
    for (float s : frame)
        power += double(s) * double(s);
    power /= double(std::max<size_t>(frame.size(), 1));
    const double level = 10 * std::log10(power + 1e-12);

    if (!m_primed) {
        m_floor = std::max(level, lowestFloor);
        m_primed = true;
    }
    const bool speech = level > std::max(m_floor + marginOverFloor, quietestSpeech);
    // The floor drops at once to a quieter frame and creeps up slowly, slower still during speech.
    if (level < m_floor)
        m_floor = std::max(level, lowestFloor);
    else
        m_floor += std::min(level - m_floor, m_inSpeech ? 0.005 : 0.05);

    m_recent = ((m_recent << 1) | (speech ? 1u : 0u)) & ((1u << onsetWindow) - 1);
    if (!m_inSpeech) {
        if (std::popcount(m_recent) >= onsetFrames) {
            m_inSpeech = true;
            m_quiet = 0;
            return Change::began;
        }
        return Change::none;
    }
    m_quiet = speech ? 0 : m_quiet + 1;
    if (m_quiet >= hangoverFrames) {
        m_inSpeech = false;
        m_recent = 0;
        return Change::ended;
    }
    return Change::none;
}

} // namespace nolvar
