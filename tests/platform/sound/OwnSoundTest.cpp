#include "platform/sound/OwnSound.h"

#include <gtest/gtest.h>

#include <vector>

using namespace nolvar;

// Which frames of a captured buffer go silent: every frame heard while the app's own sound played, with the
// margin on both sides, whatever the buffer's channels.
TEST(OwnSound, SilencesTheFramesHeardWhileTheAppPlayed) {
    constexpr double m = OwnSound::marginSeconds;
    struct Case {
        const char* name;
        // The app's sound, in seconds.
        std::vector<std::pair<double, double>> played;
        // The silenced frames of a buffer of eight frames at 8 Hz that came at 100 s (frame k from
        // 99 + k/8 s).
        std::vector<int> silenced;
    };
    const Case cases[] = {
        {"nothing played", {}, {}},
        {"long before", {{10, 11}}, {}},
        {"ending as the buffer begins", {{90, 99 - m}}, {}},
        {"starting as it ends", {{100 + m, 101}}, {}},
        {"over all of it", {{98, 102}}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"starting inside", {{99.5 + m, 105}}, {4, 5, 6, 7}},
        {"ending inside", {{90, 99.375 - m}}, {0, 1, 2}},
        {"ending inside a frame", {{90, 99.3 - m}}, {0, 1, 2}},
        {"two apart", {{80, 99.125 - m}, {99.75 + m, 110}}, {0, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int channels : {1, 2}) {
            OwnSound sound;
            for (const auto& [from, until] : c.played)
                sound.playing(from, until);
            std::vector<float> samples(size_t(8 * channels), 1.0f);
            sound.silence(samples, AudioFormat{8, channels}, 100);
            std::vector<int> silenced;
            for (int frame = 0; frame < 8; ++frame) {
                for (int channel = 0; channel < channels; ++channel)
                    EXPECT_EQ(samples[size_t(frame * channels + channel)], samples[size_t(frame * channels)]);
                if (samples[size_t(frame * channels)] == 0.0f)
                    silenced.push_back(frame);
            }
            EXPECT_EQ(silenced, c.silenced) << channels << " channels";
        }
    }
}
