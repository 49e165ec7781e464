/*
 * Checks the buffer that keeps recent audio as 16 kHz mono and cuts snippets from it by time in
 * seconds. Tests write audio first, then ask for a span and compare its length and samples with
 * what was written at that time. Positions count from the first sample written, even after old
 * audio has been dropped.
 */
#include "seance/VoiceTap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace nolvar;

namespace {

// Writes seconds of 16 kHz mono whose sample k holds k, modulo a large prime, so cuts can be checked.
void writeCounting(VoiceTap& tap, qint64 seconds, qint64& next) {
    for (qint64 s = 0; s < seconds; ++s) {
        PcmBuffer buffer(speechFormat, 16000);
        for (auto& v : buffer.samples)
            v = float(next++ % 100003);
        // The caller's counter runs on between calls, so later seconds continue the sequence.
        tap.write(buffer);
    }
}

} // namespace

TEST(VoiceTap, CutsWholeSecondsOfReceivedAudio) {
    VoiceTap tap;
    qint64 next = 0;
    writeCounting(tap, 3, next);
    ASSERT_EQ(tap.written(), 48000);

    const auto exact = tap.snippet(0.5, 1.5);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->size(), 16000);
    // 0.5 s * 16000 = sample 8000, whose value is its own index.
    EXPECT_EQ(exact->front(), 8000.0f);
    // One sample short of a second, 15999, gives nothing; the spans below are clipped to the 3 s
    // held.
    EXPECT_FALSE(tap.snippet(0.5, 1.5 - 1.0 / 16000));
    EXPECT_EQ(tap.snippet(-4, 1)->size(), 16000);
    EXPECT_EQ(tap.snippet(1, 99)->size(), 32000);
    EXPECT_FALSE(tap.snippet(2, 1));
}

TEST(VoiceTap, ForgetsWhatLeftTheRing) {
    VoiceTap tap;
    qint64 next = 0;
    writeCounting(tap, 130, next);
    EXPECT_FALSE(tap.snippet(5, 8));
    const auto kept = tap.snippet(15, 17);
    ASSERT_TRUE(kept);
    // Sample 240000 holds 240000 - 2 * 100003 = 39994, so times still count from the start after
    // the ring has wrapped.
    EXPECT_EQ(kept->front(), float((15 * 16000) % 100003));
}

TEST(VoiceTap, TimesThatAreNotFiniteGiveNothing) {
    VoiceTap tap;
    qint64 next = 0;
    writeCounting(tap, 2, next);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The last pair is finite but far beyond any sample index, and is refused rather than clipped
    // like 99 above.
    for (auto [from, to] : {std::pair(nan, 1.5), std::pair(0.0, nan), std::pair(-inf, 1.5),
                            std::pair(0.0, inf), std::pair(0.0, 1e300)})
        EXPECT_FALSE(tap.snippet(from, to)) << from << " " << to;
}

TEST(VoiceTap, StereoGivesItsFirstChannelAndResamples) {
    VoiceTap tap;
    std::vector<float> stereo(4800 * 2);
    for (size_t f = 0; f < 4800; ++f) {
        stereo[2 * f] = 0.25f;
        // Mixing both channels would give -0.375, so a result of 0.25 can only be the first
        // channel.
        stereo[2 * f + 1] = -1.0f;
    }
    for (int i = 0; i < 20; ++i)
        tap.write(PcmBuffer({48000, 2}, stereo));
    EXPECT_NEAR(double(tap.written()), 32000, 600);
    const auto cut = tap.snippet(0.5, 1.6);
    ASSERT_TRUE(cut);
    EXPECT_NEAR((*cut)[4000], 0.25f, 1e-3);
}

TEST(VoiceTap, ABufferThatCannotBeConvertedAdvancesAsSilence) {
    VoiceTap tap;
    qint64 next = 0;
    writeCounting(tap, 1, next);
    // Half a frame too many: the converter refuses it, yet its second still passes.
    PcmBuffer broken({48000, 2}, std::vector<float>(48000 * 2 + 1, 0.9f));
    tap.write(broken);
    EXPECT_EQ(tap.written(), 32000);
    writeCounting(tap, 1, next);
    // The counter stood at 16000 when the broken buffer passed, so that value must now sit at
    // second 2.
    const auto after = tap.snippet(2, 3);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->front(), 16000.0f) << "audio after the broken buffer keeps its place on the timeline";
    EXPECT_EQ(tap.snippet(1, 2)->front(), 0.0f);
}
