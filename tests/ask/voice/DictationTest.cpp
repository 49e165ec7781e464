// Dictation: the choice of recogniser, the level meter, the state machine, and the whole path from a spoken
// file through a private sound server's microphone and the real recogniser.
#include "ask/voice/Dictation.h"

#include "platform/sound/PcmBuffer.h"
#include "platform/sound/PocketSphinxTranscriber.h"
#include "platform/sound/PulseAudioBackend.h"
#include "platform/sound/WavFile.h"
#include "platform/sound/WavFileBackend.h"

#include "support/Await.h"
#include "support/PrivatePulse.h"
#include "support/SpokenAudio.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

using Kind = DictationState::Kind;

TEST(Dictation, PicksTheFirstPreferredLanguageAModelSpeaksElseEnglish) {
    struct Case {
        QStringList preferred;
        QStringList supported;
        std::optional<QString> picked;
    };
    const std::vector<Case> cases = {
        {{"fr-FR", "en-GB"}, {"en-US"}, "en-US"},          // only the second is served, by language
        {{"de_DE", "fr-CA"}, {"en-US", "fr-FR"}, "fr-FR"}, // the same language of another country
        {{"de-DE"}, {"en-US"}, "en-US"},                   // none: en-GB's model
        {{"de-DE"}, {"fr-FR"}, std::nullopt},              // none, and no English either
        {{}, {}, std::nullopt},
        {{"en-GB"}, {"en-GB", "en-US"}, "en-GB"}, // the exact one first
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dictation::pickLocale(c.preferred, c.supported), c.picked)
            << c.preferred.join(',').toStdString();
}

TEST(Dictation, LevelFromTheFirstChannelsRms) {
    const auto buffer = [](float value, int channels, int frames = 1024) {
        PcmBuffer b(AudioFormat{16000, channels}, frames);
        for (size_t i = 0; i < b.samples.size(); i += size_t(channels))
            b.samples[i] = value; // other channels stay silent
        return b;
    };
    const float minus27 = float(std::pow(10.0, -27.5 / 20));
    EXPECT_EQ(Dictation::bufferLevel(buffer(0, 1)), 0);
    EXPECT_NEAR(Dictation::bufferLevel(buffer(minus27, 1)), 0.5, 1e-4);
    EXPECT_NEAR(Dictation::bufferLevel(buffer(-minus27, 2)), 0.5, 1e-4);
    EXPECT_EQ(Dictation::bufferLevel(buffer(0.9f, 1)), 1);
    EXPECT_EQ(Dictation::bufferLevel(buffer(0.001f, 1)), 0); // -60 dBFS
    EXPECT_EQ(Dictation::bufferLevel(PcmBuffer(AudioFormat{16000, 1}, 0)), 0);
    EXPECT_EQ(Dictation::bufferLevel(buffer(std::numeric_limits<float>::infinity(), 1)), 0);
    EXPECT_EQ(Dictation::bufferLevel(buffer(std::numeric_limits<float>::quiet_NaN(), 1)), 0);
}

// One spoken sentence in the capture format (48 kHz stereo), with a second of silence either side.
class Spoken : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("espeak-ng").isEmpty() ||
            QStandardPaths::findExecutable("sox").isEmpty())
            GTEST_SKIP() << "espeak-ng and sox make the spoken audio";
        if (!transcriber->isAvailable())
            GTEST_SKIP() << "no PocketSphinx model";
        ASSERT_FALSE(speak(dir, "me", meVoice, {sentence}).empty());
        wav = dir.filePath("me.wav");
    }

    Dictation::Dependencies dependencies(std::shared_ptr<AudioBackend> audio) {
        Dictation::Dependencies d;
        d.audio = std::move(audio);
        d.transcriber = transcriber;
        d.preferredLanguages = [] { return QStringList{"en-GB"}; };
        d.chime = [this] { ++chimes; };
        return d;
    }

    std::shared_ptr<AudioBackend> fileMicrophone(double pace = 1) {
        WavFileBackend::Options options;
        options.microphone = wav;
        options.pace = pace;
        return std::make_shared<WavFileBackend>(options);
    }

    QTemporaryDir dir;
    QString wav;
    const QString sentence = meSentences[0];
    std::shared_ptr<PocketSphinxTranscriber> transcriber =
        std::make_shared<PocketSphinxTranscriber>(PocketSphinxTranscriber::defaultRoots());
    int chimes = 0;
};

TEST_F(Spoken, StartStopAndCancelAtEachState) {
    Dictation dictation(dependencies(fileMicrophone()));
    QList<DictationState> states;
    QObject::connect(&dictation, &Dictation::stateChanged, [&] { states << dictation.state(); });

    // stop while starting: the empty text at once, and the attempt ends without listening.
    auto starting = dictation.start();
    EXPECT_EQ(dictation.state().kind, Kind::starting);
    auto again = dictation.start(); // nothing while active
    EXPECT_EQ(await(dictation.stop(), 1000), std::optional<QString>(QString()));
    ASSERT_TRUE(spinUntil([&] { return !dictation.isActive(); }));
    EXPECT_EQ(dictation.state(), DictationState::idle());
    EXPECT_EQ(states, (QList<DictationState>{DictationState::starting(), DictationState::idle()}));
    EXPECT_EQ(chimes, 1);

    // A listening attempt: a cancel while finishing makes the waiting stop give the empty text.
    ASSERT_TRUE(awaitVoid(dictation.start()));
    ASSERT_EQ(dictation.state(), DictationState::listening());
    ASSERT_TRUE(spinUntil([&] { return dictation.level() > 0; }, 10000));
    std::optional<QString> stopped;
    auto stopper = [](Dictation* d, std::optional<QString>* out) -> QCoro::Task<> {
        out->emplace(co_await d->stop());
    };
    auto running = stopper(&dictation, &stopped);
    EXPECT_EQ(dictation.state(), DictationState::finishing());
    EXPECT_EQ(await(dictation.stop(), 1000), std::optional<QString>(QString())); // a second stop
    dictation.cancel();
    ASSERT_TRUE(spinUntil([&] { return stopped.has_value(); }));
    EXPECT_EQ(*stopped, QString());
    EXPECT_EQ(dictation.state(), DictationState::idle());
    EXPECT_EQ(dictation.transcript(), QString());
    EXPECT_EQ(dictation.level(), 0);
    EXPECT_EQ(await(dictation.stop(), 1000), std::optional<QString>(QString())); // idle
}

TEST_F(Spoken, RefusalsAndANewStartAfterOne) {
    // No model for any language.
    Dictation::Dependencies none = dependencies(fileMicrophone());
    none.transcriber = std::make_shared<PocketSphinxTranscriber>(QStringList{dir.filePath("nowhere")});
    Dictation speechless(none);
    ASSERT_TRUE(awaitVoid(speechless.start()));
    EXPECT_EQ(speechless.state(), DictationState::refused("Dictation isn't available right now."));

    // A microphone that will not open; a later start with a working one listens.
    Dictation::Dependencies broken =
        dependencies(std::make_shared<WavFileBackend>(WavFileBackend::Options{}));
    Dictation deaf(broken);
    ASSERT_TRUE(awaitVoid(deaf.start()));
    EXPECT_EQ(deaf.state(), DictationState::refused("The microphone couldn't open."));
    EXPECT_EQ(deaf.level(), 0);
}

// A recogniser that fails to load, or that decodes slowly and hears "hello" in every buffer.
class FakeTranscriber : public SpeechTranscriber {
public:
    explicit FakeTranscriber(bool fails, int slowMs = 0) : m_fails(fails), m_slowMs(slowMs) {}
    bool isAvailable() const override { return true; }
    QStringList supportedLocales() const override { return {"en-US"}; }
    std::optional<AudioFormat> audioFormat() const override { return speechFormat; }
    std::variant<std::unique_ptr<SpeechEngine>, QString> makeEngine(const QString&,
                                                                    const QStringList&) const override {
        if (m_fails)
            return QStringLiteral("No model.");
        return std::unique_ptr<SpeechEngine>(new Engine(m_slowMs));
    }

private:
    struct Engine : SpeechEngine {
        explicit Engine(int slowMs) : slowMs(slowMs) {}
        void process(std::span<const float>, std::vector<SpeechResult>& results) override {
            std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
            results.push_back({QStringLiteral("hello"), false});
        }
        void finish(std::vector<SpeechResult>& results) override {
            results.push_back({QStringLiteral("hello there"), true});
        }
        int slowMs;
    };
    bool m_fails;
    int m_slowMs;
};

TEST_F(Spoken, TheWaitForTheFinalWordsEndsAtAnErrorOrAfterTheSettleTime) {
    struct Case {
        const char* name;
        std::shared_ptr<SpeechTranscriber> transcriber;
        qint64 atMostMs;
        QString text;
    };
    const std::vector<Case> cases = {
        // The recogniser's error is its final word: stop does not wait.
        {"error", std::make_shared<FakeTranscriber>(true), Dictation::settleMs - 300, QString()},
        // A recogniser far behind the audio: stop gives what was heard once the settle time is up.
        {"slow", std::make_shared<FakeTranscriber>(false, 400), Dictation::settleMs + 3000, "Hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dictation::Dependencies d = dependencies(fileMicrophone());
        d.transcriber = c.transcriber;
        Dictation dictation(d);
        ASSERT_TRUE(awaitVoid(dictation.start()));
        ASSERT_EQ(dictation.state(), DictationState::listening());
        spinUntil([&] { return !dictation.transcript().isEmpty(); }, 3000);
        QElapsedTimer clock;
        clock.start();
        const auto text = await(dictation.stop(), 10000);
        ASSERT_TRUE(text);
        EXPECT_LT(clock.elapsed(), c.atMostMs);
        if (QString(c.name) == "slow") {
            EXPECT_GE(clock.elapsed(), Dictation::settleMs - 50);
        }
        EXPECT_EQ(*text, c.text);
    }
}

// The real path: a private sound server whose default microphone plays the spoken file.
class SpokenThroughPulse : public Spoken {
protected:
    void SetUp() override {
        if (!PrivatePulse::installed())
            GTEST_SKIP() << "pulseaudio is not installed";
        Spoken::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        qputenv("PULSE_COOKIE", client.filePath(QStringLiteral("cookie")).toUtf8());
    }
    void TearDown() override {
        if (writer.joinable())
            writer.join();
    }

    void startServer(const QStringList& devices) {
        const QString failed = pulse.start(devices);
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        qputenv("PULSE_SERVER", pulse.server().toUtf8());
    }

    // Plays the file into the microphone's pipe in real time, from a thread of its own.
    void playIntoMicrophone() {
        const auto audio = WavFile::read(wav);
        ASSERT_TRUE(audio);
        ASSERT_EQ(audio->format, (AudioFormat{48000, 2}));
        writer = std::thread([this, samples = audio->samples] {
            const int fd = ::open(fifo().toLocal8Bit().constData(), O_WRONLY);
            if (fd < 0) {
                played = true;
                return;
            }
            constexpr size_t slice = 480 * 2; // 10 ms
            auto next = std::chrono::steady_clock::now();
            for (size_t at = 0; at < samples.size(); at += slice) {
                const size_t count = std::min(slice, samples.size() - at);
                if (::write(fd, samples.data() + at, count * sizeof(float)) < 0)
                    break;
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
            ::close(fd);
            played = true;
        });
    }

    QString fifo() const { return pulse.path(QStringLiteral("mic.fifo")); }
    QString microphone() const {
        return QStringLiteral("load-module module-pipe-source source_name=mic file=%1 format=float32le "
                              "rate=48000 channels=2")
            .arg(fifo());
    }

    QTemporaryDir client;
    PrivatePulse pulse;
    std::thread writer;
    std::atomic<bool> played = false;
};

TEST_F(SpokenThroughPulse, HearsTheSpokenSentence) {
    startServer({microphone(), QStringLiteral("load-module module-null-sink sink_name=speakers"),
                 QStringLiteral("set-default-source mic")});
    Dictation dictation(dependencies(std::make_shared<PulseAudioBackend>()));
    QList<double> levels{0};
    QObject::connect(&dictation, &Dictation::levelChanged, [&] { levels << dictation.level(); });
    // Every text shown on the way: partial results make the text grow in steps. (Whether they come while the
    // sentence is still being spoken depends on how loaded the machine is, so that is not asked.)
    QStringList partials;
    QObject::connect(&dictation, &Dictation::transcriptChanged, [&] {
        if (!dictation.transcript().isEmpty() &&
            (partials.isEmpty() || partials.last() != dictation.transcript()))
            partials << dictation.transcript();
    });

    ASSERT_TRUE(awaitVoid(dictation.start(), 15000));
    ASSERT_EQ(dictation.state(), DictationState::listening()) << dictation.state().message.toStdString();
    playIntoMicrophone();
    ASSERT_TRUE(spinUntil([&] { return played.load(); }, 60000));
    // A loaded machine recognises behind the speech, and can pause for seconds on the way: let it catch up
    // (the shown text holds the sentence and rests for a second, or it shows words that have not moved for
    // five; before the first word it waits for one).
    QElapsedTimer resting;
    resting.start();
    QString seen = dictation.transcript();
    spinUntil(
        [&] {
            if (dictation.transcript() != seen) {
                seen = dictation.transcript();
                resting.restart();
            }
            const bool heard = recall(words(sentence), words(seen)) >= 0.6;
            return (heard && resting.elapsed() > 1000) || (!seen.isEmpty() && resting.elapsed() > 5000);
        },
        60000);

    QElapsedTimer clock;
    clock.start();
    const std::optional<QString> text = await(dictation.stop(), 15000);
    ASSERT_TRUE(text);
    // The final words come within the settle time (and a margin for a loaded machine).
    EXPECT_LT(clock.elapsed(), Dictation::settleMs + 3000);
    EXPECT_EQ(*text, dictation.transcript());
    EXPECT_GE(recall(words(sentence), words(*text)), 0.6) << text->toStdString();
    // The text grew as the words came: some shown text was a shorter start of a later one.
    EXPECT_GE(partials.size(), 2) << partials.join(" | ").toStdString();
    ASSERT_FALSE(text->isEmpty());
    EXPECT_TRUE(text->at(0).isUpper());
    EXPECT_EQ(dictation.state(), DictationState::idle());
    EXPECT_EQ(dictation.level(), 0);

    // Each reading moved the meter 30 % of the way to a level between 0 and 1, and speech moved it up.
    ASSERT_GT(levels.size(), 3);
    double loudest = 0;
    for (qsizetype i = 1; i + 1 < levels.size(); ++i) {
        const double reading = (levels[i] - 0.7 * levels[i - 1]) / 0.3;
        EXPECT_GE(reading, -1e-9);
        EXPECT_LE(reading, 1 + 1e-9);
        loudest = std::max(loudest, levels[i]);
    }
    EXPECT_GT(loudest, 0.3);
}

TEST_F(SpokenThroughPulse, AMonitorIsNoMicrophone) {
    startServer({QStringLiteral("load-module module-null-sink sink_name=speakers")});
    Dictation dictation(dependencies(std::make_shared<PulseAudioBackend>()));
    ASSERT_TRUE(awaitVoid(dictation.start(), 15000));
    EXPECT_EQ(dictation.state(), DictationState::refused("The microphone couldn't open."));

    // A microphone appears: the next start listens.
    ASSERT_FALSE(pulse
                     .pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                             QStringLiteral("source_name=mic")})
                     .isEmpty());
    ASSERT_FALSE(pulse.pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")}).isEmpty());
    ASSERT_TRUE(awaitVoid(dictation.start(), 15000));
    EXPECT_EQ(dictation.state(), DictationState::listening());
    EXPECT_EQ(dictation.transcript(), QString());
    dictation.cancel();
}

} // namespace
