// The chime: its synthesised samples, the player's start, restart and stop, and a play heard by a private
// sound server.
#include "ask/voice/ChimePlayer.h"
#include "client/Settings.h"

#include "support/Await.h"
#include "support/PrivatePulse.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using namespace nolvar;
using namespace nolvar::test;

namespace {

TEST(Chime, TheListeningSound) {
    const Chime& chime = Chime::listening();
    const auto sound = Chime::sound(chime);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound, Chime::sound(chime)); // synthesised once
    EXPECT_EQ(sound->format, (AudioFormat{44100, 2}));
    // 0.9 s at 44100 frames a second.
    ASSERT_EQ(sound->frameLength(), 39690);
    EXPECT_EQ(sound->samples[0], 0.f);

    Chime first = chime;
    // A copy without the second tone, to tell what each tone adds.
    first.tones.removeLast();
    // The frames sit around the edges of the envelope: 176 is the last one inside the 4 ms attack
    // (176.4 frames), and 3306 comes just before the second tone at frame 3307.5.
    for (int frame : {1, 100, 176, 1000, 3306}) { // before 0.075 s: the first tone alone
        const double t = frame / 44100.0;
        const double d = t;
        // A sine with 14 % of its octave, a linear 4 ms attack, an exponential decay and two
        // gains. At frame 100, d is about 0.00227 s, so the attack stands at 0.57 and the decay at
        // 0.96.
        const double expected = (std::sin(2 * M_PI * 587.33 * d) + 0.14 * std::sin(4 * M_PI * 587.33 * d)) *
                                std::min(1.0, d / 0.004) * std::exp(-16 * d) * 0.9 * 0.18;
        EXPECT_FLOAT_EQ(sound->samples[size_t(frame) * 2], float(expected)) << frame;
        EXPECT_EQ(sound->samples[size_t(frame) * 2], sound->samples[size_t(frame) * 2 + 1]);
        EXPECT_FLOAT_EQ(float(first.sample(t)), float(expected));
    }
    // After 0.075 s both tones sound.
    const int later = 4000;
    EXPECT_NE(float(first.sample(later / 44100.0)), sound->samples[size_t(later) * 2]);
    EXPECT_FLOAT_EQ(float(chime.sample(later / 44100.0)), sound->samples[size_t(later) * 2]);

    // The sound as heard: the reverb rings on after the dry sound, at the chime's wet share.
    const auto heard = ChimePlayer::mixed(chime);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->frameLength(), 39690 + qsizetype(ChimePlayer::tailSeconds * 44100));
    float tail = 0;
    // Samples are interleaved in pairs, so the tail starts at index 79380, twice the dry sound's
    // frame count.
    for (size_t i = 39690 * 2; i < heard->samples.size(); ++i)
        tail = std::max(tail, std::abs(heard->samples[i]));
    EXPECT_GT(tail, 0.f);
    // The first frames, before the reverb's shortest delay, are the dry sound at the dry share.
    EXPECT_FLOAT_EQ(heard->samples[200], sound->samples[200] * 0.74f);
}

// Records what the player asks of its stream.
struct RecordedSound {
    // Guards the fields below, as the player's calls and the test's reads may come from different
    // threads.
    std::mutex lock;
    int opens = 0;
    int drops = 0;
    int closes = 0;
    // Counts single floats, not frames, to compare with samples.size().
    size_t written = 0;
    bool refuse = false;
    bool open = false;
};

class RecordingOutput : public ChimeOutput {
public:
    // The record is shared because the player takes ownership of the output, while the test goes
    // on reading what it did.
    explicit RecordingOutput(std::shared_ptr<RecordedSound> r) : m_r(std::move(r)) {}
    bool open(AudioFormat) override {
        std::lock_guard guard(m_r->lock);
        ++m_r->opens;
        m_r->open = !m_r->refuse;
        return m_r->open;
    }
    bool isOpen() const override {
        std::lock_guard guard(m_r->lock);
        return m_r->open;
    }
    void drop() override {
        std::lock_guard guard(m_r->lock);
        ++m_r->drops;
    }
    bool write(std::span<const float> samples) override {
        std::lock_guard guard(m_r->lock);
        m_r->written += samples.size();
        return true;
    }
    void close() override {
        std::lock_guard guard(m_r->lock);
        // Closing a stream that is not open is not counted, so closes gives the number of real
        // stops.
        if (m_r->open)
            ++m_r->closes;
        m_r->open = false;
    }

private:
    std::shared_ptr<RecordedSound> m_r;
};

class ChimePlayerTest : public ::testing::Test {
protected:
    // The mute is a stored setting; it is cleared on both sides of a test so that
    // MutedPlaysNothing cannot silence the others.
    void SetUp() override { settings::chimeMuted.remove(); }
    void TearDown() override { settings::chimeMuted.remove(); }

    // Runs f under the lock and returns its result by value; f may also change the record, as the
    // refusal test does.
    template <typename F> auto read(F f) {
        std::lock_guard guard(recorded->lock);
        return f(*recorded);
    }

    // Must stay above player, whose initialiser uses it.
    std::shared_ptr<RecordedSound> recorded = std::make_shared<RecordedSound>();
    ChimePlayer player{std::make_unique<RecordingOutput>(recorded)};
};

TEST_F(ChimePlayerTest, MutedPlaysNothing) {
    settings::chimeMuted.write(true);
    player.play(Chime::listening());
    EXPECT_FALSE(player.isRunning());
    // A condition that stays false makes this a plain wait, long enough for a wrongly opened
    // stream to show up.
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(read([](RecordedSound& r) { return r.opens; }), 0);
}

TEST_F(ChimePlayerTest, ASecondPlayRestartsAndTheStreamStopsThreeSecondsAfterIt) {
    const size_t length = ChimePlayer::mixed(Chime::listening())->samples.size();
    player.play(Chime::listening());
    // A drop marks a play reaching the stream, so the pause that follows is counted from a play
    // that has really begun.
    ASSERT_TRUE(spinUntil([&] { return read([](RecordedSound& r) { return r.drops; }) == 1; }));
    spinUntil([] { return false; }, 1000);
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    player.play(Chime::listening());
    EXPECT_TRUE(player.isRunning());
    ASSERT_TRUE(spinUntil([&] { return read([](RecordedSound& r) { return r.drops; }) == 2; }));
    ASSERT_TRUE(spinUntil([&] { return read([](RecordedSound& r) { return r.closes; }) == 1; }, 10000));
    // Had the first play's stop time still counted, the stream would have closed about a second
    // too early. The 50 ms are a margin for timers.
    EXPECT_GE(sinceSecond.elapsed(), ChimePlayer::stopAfterMs - 50);
    EXPECT_FALSE(player.isRunning());
    EXPECT_EQ(read([](RecordedSound& r) { return r.opens; }), 1);
    // The second play was written whole; the first at most.
    EXPECT_GE(read([](RecordedSound& r) { return r.written; }), length);
    EXPECT_LE(read([](RecordedSound& r) { return r.written; }), 2 * length);
}

TEST_F(ChimePlayerTest, AStreamThatWillNotStartIsSilentAndTriedAgain) {
    read([](RecordedSound& r) { return r.refuse = true; });
    player.play(Chime::listening());
    ASSERT_TRUE(spinUntil([&] { return read([](RecordedSound& r) { return r.opens; }) == 1; }));
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(read([](RecordedSound& r) { return r.written; }), 0u);
    read([](RecordedSound& r) { return r.refuse = false; });
    player.play(Chime::listening());
    ASSERT_TRUE(spinUntil([&] { return read([](RecordedSound& r) { return r.written; }) > 0; }));
    // The second open shows that a refusal is not remembered.
    EXPECT_EQ(read([](RecordedSound& r) { return r.opens; }), 2);
}

TEST(ChimeThroughPulse, PlaysOnTheDefaultSinkAndLetsItGo) {
    if (!PrivatePulse::installed())
        GTEST_SKIP() << "pulseaudio is not installed";
    QTemporaryDir client;
    // Keeps the client's cookie in the temporary directory instead of the user's own; it must be
    // set before a client connects.
    qputenv("PULSE_COOKIE", client.filePath(QStringLiteral("cookie")).toUtf8());
    PrivatePulse pulse;
    const QString failed = pulse.start({QStringLiteral("load-module module-null-sink sink_name=speakers")});
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    qputenv("PULSE_SERVER", pulse.server().toUtf8());
    // pactl's short list prints one line per stream, so the line count is the number of streams
    // playing.
    const auto playing = [&] {
        return pulse.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
            .split(u'\n', Qt::SkipEmptyParts)
            .size();
    };
    {
        // The inner scope destroys this player before PULSE_SERVER is pointed at a socket that
        // does not exist.
        ChimePlayer player(ChimeOutput::pulse());
        player.play(Chime::listening());
        EXPECT_TRUE(spinUntil([&] { return playing() == 1; }, 10000));
        EXPECT_TRUE(spinUntil([&] { return playing() == 0; }, 15000));
    }
    // Without a sound server the play is silent.
    qputenv("PULSE_SERVER", QByteArray("unix:") + client.filePath(QStringLiteral("none")).toUtf8());
    ChimePlayer player(ChimeOutput::pulse());
    player.play(Chime::listening());
    spinUntil([] { return false; }, 300);
}

} // namespace
