/*
 * Buffers of chosen format, time and level are pushed through an AudioReceiver, and the results
 * are read in three places: the buffers queued in the attached input stream, the tap's count of
 * what was written, and the receiver's last level. The timing tests deliver sample buffers against
 * a StreamClock, which two receivers may share, while the conversion tests hand over plain tap
 * buffers. Reading the input empties it, so each check sees just what came since the previous one.
 * The last test covers the sentence a StreamWatcher tells when a capture stops.
 */
#include "seance/AudioReceiver.h"
#include "platform/sound/AnalyzerInputStream.h"
#include "seance/StreamClock.h"
#include "seance/StreamWatcher.h"
#include "seance/VoiceTap.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace nolvar;

namespace {

// A receiver attached to an input stream in the stream's own format, so buffers pass unconverted.
struct Rig {
    // The body runs once all members are initialised, so input exists here although it is declared
    // below the receiver.
    explicit Rig(AudioFormat target = {48000, 1}) { receiver.attach(target, input); }
    std::shared_ptr<VoiceTap> tap = std::make_shared<VoiceTap>();
    // Members are initialised in the order of their declaration, so tap has to stay above the
    // receiver that takes it.
    AudioReceiver receiver{tap};
    std::shared_ptr<AnalyzerInputStream> input = std::make_shared<AnalyzerInputStream>();

    // Keeps one length per buffer instead of a sum, so that filled-in silence shows up as entries
    // of its own.
    std::vector<qsizetype> frames() {
        std::vector<qsizetype> out;
        for (const PcmBuffer& b : input->takeAll(nullptr))
            out.push_back(b.frameLength());
        return out;
    }
};

// With a constant signal the peak and the mean level are equal, so the level tests don't depend on
// how the level is measured.
std::vector<float> tone(qsizetype frames, int channels, float level = 0.5f) {
    return std::vector<float>(size_t(frames * channels), level);
}

void deliver(AudioReceiver& receiver, const std::vector<float>& samples, AudioFormat format,
             std::optional<double> at, std::optional<double> duration = std::nullopt) {
    receiver.didOutputSampleBuffer(SampleBuffer{format, samples, at, duration});
}

} // namespace

// The silence is counted from the shared origin: 101.3 s less 100.0 s is 1.3 s, or 62400 frames,
// which come as one second (48000) and the rest (14400) ahead of the buffer itself.
TEST(AudioReceiver, GapsAgainstTheSharedOriginAreFilledWithSilence) {
    const AudioFormat format{48000, 1};
    const auto buffer = tone(4800, 1);
    auto clock = std::make_shared<StreamClock>();
    Rig me(format), them(format);
    me.receiver.setClock(clock);
    them.receiver.setClock(clock);

    deliver(me.receiver, buffer, format, 100.0, 0.1);
    EXPECT_EQ(me.frames(), std::vector<qsizetype>({4800}))
        << "the first buffer sets the origin and fills nothing";
    deliver(them.receiver, buffer, format, 101.3, 0.1);
    EXPECT_EQ(them.frames(), std::vector<qsizetype>({48000, 14400, 4800}));

    // Within the stream: a 0.5 s hole is filled, 15 ms of jitter and a 700 s jump are not.
    deliver(me.receiver, buffer, format, 100.6, 0.1);
    // The first buffer ended at 100.1 s and this one begins at 100.6 s, so 0.5 s, or 24000 frames,
    // of silence precede it.
    EXPECT_EQ(me.frames(), std::vector<qsizetype>({24000, 4800}));
    deliver(me.receiver, buffer, format, 100.715, 0.1);
    EXPECT_EQ(me.frames(), std::vector<qsizetype>({4800}));
    deliver(me.receiver, buffer, format, 900.0, 0.1);
    EXPECT_EQ(me.frames(), std::vector<qsizetype>({4800}));
}

TEST(AudioReceiver, AnUntimedBufferIsCountedByItsSamples) {
    const AudioFormat format{48000, 1};
    Rig rig(format);
    rig.receiver.setClock(std::make_shared<StreamClock>());
    // Without a duration, 4800 frames at 48 kHz count as 0.1 s, so the stream stands at 10.1 s
    // when the next buffer comes. Counted as zero length, it would leave a gap of 0.1 s to be
    // filled.
    deliver(rig.receiver, tone(4800, 1), format, 10.0, std::nullopt);
    deliver(rig.receiver, tone(4800, 1), format, 10.1, 0.1);
    EXPECT_EQ(rig.frames(), std::vector<qsizetype>({4800, 4800}));
}

TEST(AudioReceiver, OtherChannelWithinTwentyMillisecondsGetsNoSilence) {
    const AudioFormat format{48000, 1};
    auto clock = std::make_shared<StreamClock>();
    Rig me(format), them(format);
    me.receiver.setClock(clock);
    them.receiver.setClock(clock);
    deliver(me.receiver, tone(480, 1), format, 5.0, 0.01);
    deliver(them.receiver, tone(480, 1), format, 5.015, 0.01);
    EXPECT_EQ(them.frames(), std::vector<qsizetype>({480}));
}

TEST(AudioReceiver, LevelJumpsUpAndDecaysByAQuarterPerBuffer) {
    Rig rig;
    const AudioFormat format{48000, 1};
    deliver(rig.receiver, tone(480, 1, 0.8f), format, std::nullopt);
    EXPECT_FLOAT_EQ(rig.receiver.lastLevel(), 0.8f);
    deliver(rig.receiver, tone(480, 1, 0.0f), format, std::nullopt);
    // Each silent buffer leaves three quarters of the level: 0.8 becomes 0.6, and 0.6 becomes
    // 0.45.
    EXPECT_FLOAT_EQ(rig.receiver.lastLevel(), 0.6f);
    deliver(rig.receiver, tone(480, 1, 0.0f), format, std::nullopt);
    EXPECT_FLOAT_EQ(rig.receiver.lastLevel(), 0.45f);
}

TEST(AudioReceiver, BeforeAttachOnlyTheLevelMoves) {
    auto tap = std::make_shared<VoiceTap>();
    AudioReceiver receiver(tap);
    receiver.takeTapBuffer(PcmBuffer({16000, 1}, tone(16000, 1)));
    EXPECT_FLOAT_EQ(receiver.lastLevel(), 0.5f);
    EXPECT_EQ(tap->written(), 0);
}

TEST(AudioReceiver, ConvertsToTheRecognisersFormatAndFeedsTheTapTheSameAudio) {
    Rig rig(speechFormat);
    // 48 kHz stereo, one second in ten buffers.
    for (int i = 0; i < 10; ++i)
        rig.receiver.takeTapBuffer(PcmBuffer({48000, 2}, tone(4800, 2)));
    qsizetype total = 0;
    for (qsizetype f : rig.frames())
        total += f;
    // The resampler holds back a few tens of milliseconds at the start.
    EXPECT_NEAR(double(total), 16000, 600);
    // The resampler makes the total inexact, but the tap has to match it to the frame, since both
    // get the converted audio.
    EXPECT_EQ(rig.tap->written(), total);
}

TEST(AudioReceiver, ManyChannelsToMonoTakeTheFirstAloneAndStereoIsMixed) {
    auto firstChannelLevel = [](int channels) {
        Rig rig({48000, 1});
        std::vector<float> samples(size_t(4800 * channels), 0.0f);
        for (size_t f = 0; f < 4800; ++f)
            samples[f * size_t(channels)] = 0.6f;
        rig.receiver.takeTapBuffer(PcmBuffer({48000, channels}, samples));
        const auto taken = rig.input->takeAll(nullptr);
        return taken.empty() ? -1.0f : taken.front().samples[100];
    };
    // Just the first channel carries sound. A mean over six channels would give 0.1, so 0.6 shows
    // that the first is taken alone; for stereo, (0.6 + 0) / 2 gives 0.3.
    EXPECT_FLOAT_EQ(firstChannelLevel(6), 0.6f);
    EXPECT_FLOAT_EQ(firstChannelLevel(2), 0.3f);
}

TEST(AudioReceiver, FinishedInputDropsLaterBuffers) {
    Rig rig({48000, 1});
    rig.receiver.finishInput();
    // Finishing twice has to be harmless.
    rig.receiver.finishInput();
    bool finished = false;
    rig.input->takeAll(&finished);
    EXPECT_TRUE(finished);
    rig.receiver.takeTapBuffer(PcmBuffer({48000, 1}, tone(480, 1)));
    EXPECT_TRUE(rig.frames().empty());
    EXPECT_EQ(rig.tap->written(), 0);
}

TEST(StreamWatcher, SentenceJoinsTheReasonWithNothingBetween) {
    QString told;
    StreamWatcher watcher([&](const QString& s) { told = s; });
    watcher.didStopWithError(QStringLiteral("Connection terminated."));
    EXPECT_EQ(told, QStringLiteral("The capture stopped: Connection terminated. What was heard is kept."));
}
