#pragma once

#include "platform/sound/AudioFormat.h"

#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace nolvar {

// When this app's own sound (the chime) plays, on the monotonic clock: the capture of this computer's sound
// for a call leaves those moments out, so that the app is never heard as the far side. A sound server mixes
// everything played into the output it lets us record, so the moments are what can be told apart. Any
// thread.
class OwnSound {
public:
    // Seconds on the monotonic clock that both sides read.
    static double now();
    static OwnSound& shared();

    // Sound written to the server from `from` on plays until `until`, its latency included.
    void playing(double from, double until);
    // Zeroes the frames of interleaved samples that reached us at `arrival` (when the last frame came) and
    // were heard while the app's sound played, with a margin for the server's timing on both sides.
    void silence(std::span<float> samples, AudioFormat format, double arrival) const;

    // Spans that old are forgotten.
    static constexpr double keepSeconds = 60;
    static constexpr double marginSeconds = 0.25;

private:
    mutable std::mutex m_lock;
    // Ends after starts, in the order played; overlapping ones are merged.
    std::vector<std::pair<double, double>> m_spans;
};

} // namespace nolvar
