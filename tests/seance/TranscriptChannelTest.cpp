/*
 * Drives a TranscriptChannel with fake speech engines, from the choice of transcriber and locale
 * through start, audio and finish. Buffers enter through the channel's receiver, are processed on
 * its queue's thread, and their results come back to the callback on the main thread. The fakes
 * share their script and counters with the engines they make, so a test can still read them once
 * an engine is gone. Several tests block the queue with a promise to fix the order of start, audio
 * and finish.
 */
#include "seance/TranscriptChannel.h"
#include "platform/sound/SerialQueue.h"
#include "platform/sound/SpeechEngine.h"
#include "support/Await.h"

#include <QApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <limits>

using namespace nolvar;

namespace {

// An engine that reports, for every buffer, the thread it ran on, the samples it read and the results it was
// told to give.
struct FakeEngine : SpeechEngine {
    // Owned jointly with the transcriber that made the engine. The pointers start out null and
    // makeEngine sets them, alive included, before the engine is handed over, because the
    // destructor dereferences it.
    std::shared_ptr<std::vector<SpeechResult>> script;
    std::shared_ptr<QString> thread;
    std::shared_ptr<std::atomic<qsizetype>> samples;
    std::shared_ptr<std::atomic<int>> alive;
    ~FakeEngine() override { --*alive; }
    void process(std::span<const float> in, std::vector<SpeechResult>& results) override {
        *thread = QThread::currentThread()->objectName();
        *samples += qsizetype(in.size());
        // One buffer uses up one scripted result, so the number of buffers decides how many
        // results come. With an empty script the buffer is only counted.
        if (!script->empty()) {
            results.push_back(script->front());
            script->erase(script->begin());
        }
    }
    void finish(std::vector<SpeechResult>& results) override {
        // Given whatever the script held, so its arrival shows that the engine was finished and
        // not just dropped.
        results.push_back({"last words", true, 9, 10});
    }
};

struct FakeTranscriber : SpeechTranscriber {
    bool available = true;
    QStringList locales;
    std::optional<AudioFormat> format = speechFormat;
    // Records the locale of each engine made, and stays empty if none was. It is mutable because
    // makeEngine is const.
    mutable QStringList made;
    std::shared_ptr<std::vector<SpeechResult>> script = std::make_shared<std::vector<SpeechResult>>();
    std::shared_ptr<QString> thread = std::make_shared<QString>();
    std::shared_ptr<std::atomic<qsizetype>> samples = std::make_shared<std::atomic<qsizetype>>(0);
    std::shared_ptr<std::atomic<int>> alive = std::make_shared<std::atomic<int>>(0);
    // Runs on the channel's queue before an engine is made: a model that takes its time.
    std::function<void()> loading;

    bool isAvailable() const override { return available; }
    QStringList supportedLocales() const override { return locales; }
    std::optional<AudioFormat> audioFormat() const override { return format; }
    std::variant<std::unique_ptr<SpeechEngine>, QString> makeEngine(const QString& locale,
                                                                    const QStringList&) const override {
        if (loading)
            loading();
        made << locale;
        auto engine = std::make_unique<FakeEngine>();
        engine->script = script;
        engine->thread = thread;
        engine->samples = samples;
        engine->alive = alive;
        // Paired with the decrement in the engine's destructor, so zero means that no engine made
        // here is left.
        ++*alive;
        return std::unique_ptr<SpeechEngine>(std::move(engine));
    }
};

std::shared_ptr<FakeTranscriber> transcriber(QStringList locales, bool available = true) {
    auto t = std::make_shared<FakeTranscriber>();
    t->locales = std::move(locales);
    t->available = available;
    return t;
}

auto ignore = [](const QString&, bool, double, double) {};

} // namespace

TEST(TranscriptChannel, MatchesTheSameLocaleElseTheSameLanguage) {
    struct Case {
        QString wanted;
        QStringList supported;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"en-GB", {"en-US", "en-GB"}, "en-GB"},
        {"en-GB", {"en-US", "en-AU"}, "en-US"},
        {"fr-FR", {"en-US", "de-DE"}, std::nullopt},
        {"fr-FR", {}, std::nullopt},
        {"en_GB", {"en-GB"}, "en-GB"},
    };
    // An exact match wins even when it is listed later; otherwise the first locale of the same
    // language is taken, so en-GB gives en-US and not en-AU. An underscore matches a hyphen, and
    // the supported spelling is returned.
    for (const Case& c : cases)
        EXPECT_EQ(TranscriptChannel::matchLocale(c.wanted, c.supported), c.expected)
            << c.wanted.toStdString();
}

TEST(TranscriptChannel, ChoosesTheSpeechTranscriberThenDictation) {
    {
        auto speech = transcriber({"en-US", "en-AU"});
        TranscriptChannel channel("Me", {speech, transcriber({"en-GB"})});
        // A start that succeeds gives an empty failure. The first transcriber wins with en-US,
        // although the second one has exactly en-GB: a shared language is enough to stay with the
        // first.
        EXPECT_FALSE(test::await(channel.start("en-GB", ignore)).value());
        EXPECT_EQ(speech->made, QStringList{"en-US"});
        test::awaitVoid(channel.finish());
    }
    {
        auto speech = transcriber({"en-US"});
        auto dictation = transcriber({"fr-FR"});
        TranscriptChannel channel("Me", {speech, dictation});
        // The first transcriber has no French at all, so the second is used and the first makes no
        // engine.
        EXPECT_FALSE(test::await(channel.start("fr-FR", ignore)).value());
        EXPECT_TRUE(speech->made.isEmpty());
        EXPECT_EQ(dictation->made, QStringList{"fr-FR"});
        test::awaitVoid(channel.finish());
    }
    {
        auto speech = transcriber({"en-GB"}, false);
        auto dictation = transcriber({"en-GB"});
        TranscriptChannel channel("Me", {speech, dictation});
        // An unavailable transcriber is passed over even though its locale matches exactly.
        EXPECT_FALSE(test::await(channel.start("en-GB", ignore)).value());
        EXPECT_EQ(dictation->made, QStringList{"en-GB"});
        test::awaitVoid(channel.finish());
    }
}

TEST(TranscriptChannel, FailsWithTheWantedLocaleOrWithNoAudioFormat) {
    // The second transcriber may be null. The failure names the locale that was asked for, not one
    // that is supported.
    TranscriptChannel french("Me", {transcriber({"en-US"}), nullptr});
    const auto failure = test::await(french.start("fr-FR", ignore)).value();
    ASSERT_TRUE(failure);
    EXPECT_EQ(seanceFailureText(*failure), "On-device transcription doesn't speak fr-FR yet.");
    EXPECT_FALSE(french.isRunning());
    // Finishing after a failed start must still complete.
    test::awaitVoid(french.finish());

    auto formatless = transcriber({"en-US"});
    formatless->format.reset();
    TranscriptChannel channel("Me", {formatless, nullptr});
    const auto noFormat = test::await(channel.start("en-GB", ignore)).value();
    ASSERT_TRUE(noFormat);
    EXPECT_EQ(*noFormat, SeanceFailure(SeanceError::noAudioFormat()));
    // The missing format is noticed before an engine is made.
    EXPECT_TRUE(formatless->made.isEmpty());
    test::awaitVoid(channel.finish());
    // A second finish must complete as well.
    test::awaitVoid(channel.finish());
}

TEST(TranscriptChannel, DeliversResultsInOrderOnTheMainThreadWithFiniteTimes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto speech = transcriber({"en-US"});
    *speech->script = {{"one", false, 1, 2}, {"one two", true, nan, inf}, {"three", true, 12.5, inf}};
    TranscriptChannel channel("Them", {speech, nullptr});
    EXPECT_EQ(channel.queue().thread()->objectName(), "seance.audio.Them");

    struct Got {
        QString text;
        bool isFinal;
        double start, end;
        bool onMain;
    };
    std::vector<Got> got;
    ASSERT_FALSE(test::await(channel.start("en-GB", [&](const QString& t, bool f, double s, double e) {
                     got.push_back({t, f, s, e, QThread::currentThread() == qApp->thread()});
                 })).value());
    // Three buffers draw the three scripted results; the fourth result comes from the engine's
    // finish.
    for (int i = 0; i < 3; ++i)
        channel.receiver().takeTapBuffer(PcmBuffer(speechFormat, 1600));
    test::awaitVoid(channel.finish());
    EXPECT_EQ(*speech->thread, "seance.audio.Them");
    ASSERT_EQ(got.size(), 4u) << "the last result at finish arrives before finish returns";
    EXPECT_EQ(got[0].text, "one");
    // A start that is not a number becomes 0, and an infinite end becomes 0 here too. In the next
    // result the start of 12.5 is kept and the infinite end becomes 12.5, so the end never lies
    // before the start.
    EXPECT_EQ(got[1].start, 0);
    EXPECT_EQ(got[1].end, 0);
    EXPECT_EQ(got[2].start, 12.5);
    EXPECT_EQ(got[2].end, 12.5);
    EXPECT_EQ(got[3].text, "last words");
    for (const Got& g : got)
        EXPECT_TRUE(g.onMain);

    // After finish, later audio is dropped and nothing more arrives.
    channel.receiver().takeTapBuffer(PcmBuffer(speechFormat, 1600));
    // The condition is never true, so this waits out its full time and gives a stray result the
    // chance to arrive.
    test::spinUntil([] { return false; }, 50);
    EXPECT_EQ(got.size(), 4u);
}

TEST(TranscriptChannel, AudioCapturedWhileTheModelLoadsIsKept) {
    auto speech = transcriber({"en-US"});
    *speech->script = {{"early", true, 0, 1}};
    TranscriptChannel channel("Me", {speech, nullptr});
    QStringList texts;
    // Not awaited yet, so that the buffer below can be handed over while the start is still under
    // way.
    auto started = channel.start("en-GB", [&](const QString& t, bool, double, double) { texts << t; });
    // The receiver is attached before the engine exists.
    channel.receiver().takeTapBuffer(PcmBuffer(speechFormat, 1600));
    ASSERT_FALSE(test::await(std::move(started)).value());
    test::awaitVoid(channel.finish());
    // Had the early buffer been dropped, its scripted result would be missing and only the last
    // words would arrive.
    EXPECT_EQ(texts, QStringList({"early", "last words"}));
}

TEST(TranscriptChannel, FinishFeedsTheBuffersAlreadyQueuedForTheChannel) {
    auto speech = transcriber({"en-US"});
    TranscriptChannel channel("Me", {speech, nullptr});
    ASSERT_FALSE(test::await(channel.start("en-GB", ignore)).value());
    // The queue is still busy with earlier work when the capture stops and the channel is finished: the
    // buffers handed over before the stop wait behind that work.
    std::promise<void> gate;
    // Holds the queue until the gate is set, so the five buffers and the finish all pile up behind
    // it. The future is shared to make the lambda copyable.
    channel.queue().async([busy = gate.get_future().share()] { busy.wait(); });
    const std::vector<float> audio(1600, 0.1f);
    // These tasks refer to the channel and the audio by reference, so both must outlive them; the
    // finish awaited below comes after they have run.
    for (int i = 0; i < 5; ++i)
        channel.queue().async([&channel, &audio] {
            channel.receiver().didOutputSampleBuffer(
                SampleBuffer{speechFormat, audio, std::nullopt, std::nullopt});
        });
    auto finishing = channel.finish();
    // Must come before the wait for finish, which could not complete while the queue is blocked.
    gate.set_value();
    ASSERT_TRUE(test::awaitVoid(std::move(finishing)));
    EXPECT_EQ(speech->samples->load(), 5 * 1600);
    // The engine is already destroyed when finish returns.
    EXPECT_EQ(speech->alive->load(), 0);
}

TEST(TranscriptChannel, FinishDuringAStartLeavesNothingRunning) {
    auto speech = transcriber({"en-US"});
    *speech->script = {{"too late", true, 0, 1}};
    std::promise<void> loaded;
    // Keeps makeEngine from returning until the test has called finish. A std::function needs a
    // copyable callable, hence the shared future.
    speech->loading = [models = loaded.get_future().share()] { models.wait(); };
    TranscriptChannel channel("Me", {speech, nullptr});
    QStringList texts;
    auto starting = channel.start("en-GB", [&](const QString& t, bool, double, double) { texts << t; });
    // Audio that came while the model loaded would give a result once the engine ran.
    channel.receiver().takeTapBuffer(PcmBuffer(speechFormat, 1600));
    auto finishing = channel.finish();
    loaded.set_value();
    const auto started = test::await(std::move(starting));
    ASSERT_TRUE(started);
    // A start overtaken by finish completes without reporting a failure, so its caller must not
    // take that to mean the channel runs.
    EXPECT_FALSE(*started);
    ASSERT_TRUE(test::awaitVoid(std::move(finishing)));
    EXPECT_FALSE(channel.isRunning());
    // The audio held for the engine is thrown away, not kept for a later start.
    EXPECT_EQ(channel.pendingFrames(), 0);
    // The engine that was made is let go, and no result comes from it.
    EXPECT_TRUE(test::spinUntil([&] { return speech->alive->load() == 0; }));
    test::spinUntil([] { return false; }, 50);
    // The engine never saw the waiting buffer, and not even its last words were delivered.
    EXPECT_EQ(speech->samples->load(), 0);
    EXPECT_TRUE(texts.isEmpty());
}
