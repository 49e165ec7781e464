// The PulseAudio backend against a real sound server: each test starts a private server of its own on a
// socket in a temporary folder, with only the devices it needs, and points the backend at it.
#include "ask/voice/ChimePlayer.h"
#include "platform/sound/PocketSphinxTranscriber.h"
#include "platform/sound/PulseAudioBackend.h"
#include "platform/sound/SerialQueue.h"
#include "platform/sound/WavFile.h"
#include "platform/sound/WavFileBackend.h"
#include "seance/CaptureSources.h"
#include "seance/QuietSeance.h"
#include "seance/Seance.h"
#include "seance/SeanceAudioEngine.h"
#include "seance/SeanceSnapshot.h"
#include "seance/TranscriptChannel.h"

#include "support/Await.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include "support/PrivatePulse.h"

#include <gtest/gtest.h>
#include <pulse/def.h>
#include <pulse/error.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <future>
#include <mutex>
#include <numbers>
#include <thread>

using namespace nolvar;

namespace {

using test::PrivatePulse;

double monotonicNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What one output of a stream delivered, written on its queue's thread.
class Heard {
public:
    struct Buffer {
        AudioFormat format;
        std::optional<double> time;
        std::optional<double> duration;
        qsizetype frames = 0;
        float peak = 0;
        // When the buffer reached its queue, on the monotonic clock.
        double arrival = 0;
    };

    void take(const SampleBuffer& buffer) {
        float peak = 0;
        for (float sample : buffer.samples)
            peak = std::max(peak, std::abs(sample));
        std::lock_guard guard(m_lock);
        m_buffers.push_back({buffer.format, buffer.presentationTime, buffer.duration, buffer.frameCount(),
                             peak, monotonicNow()});
    }

    std::vector<Buffer> buffers() const {
        std::lock_guard guard(m_lock);
        return m_buffers;
    }
    size_t count() const {
        std::lock_guard guard(m_lock);
        return m_buffers.size();
    }
    float peakFrom(size_t first) const {
        std::lock_guard guard(m_lock);
        float peak = 0;
        for (size_t i = first; i < m_buffers.size(); ++i)
            peak = std::max(peak, m_buffers[i].peak);
        return peak;
    }

private:
    mutable std::mutex m_lock;
    std::vector<Buffer> m_buffers;
};

// Every thread of the shared pool, held until released: a machine too busy at quit to close an input at once.
class HeldPool {
public:
    HeldPool() {
        QThreadPool* pool = QThreadPool::globalInstance();
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            pool->start([gate = m_gate] { gate.wait(); });
    }
    ~HeldPool() { m_open.set_value(); }

private:
    std::promise<void> m_open;
    std::shared_future<void> m_gate = m_open.get_future().share();
};

const QString microphone = QStringLiteral("load-module module-sine-source source_name=mic frequency=300");
const QString speakers = QStringLiteral("load-module module-null-sink sink_name=speakers");

class PulseCapture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PrivatePulse::installed())
            GTEST_SKIP() << "pulseaudio is not installed (scripts/install-deps.sh installs it)";
        // The sound client library writes a cookie where it is told; it stays out of the user's home.
        qputenv("PULSE_COOKIE", client.filePath(QStringLiteral("cookie")).toUtf8());
    }

    // Starts the server and points this process's sound clients at it.
    void startServer(const QStringList& devices) {
        const QString failed = pulse.start(devices);
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        qputenv("PULSE_SERVER", pulse.server().toUtf8());
    }

    // A call capture of the microphone and the system sound, not yet started.
    void makeCallStream() {
        stream = backend.makeStream([this](QString description) {
            std::lock_guard guard(stopLock);
            stops.append(description);
        });
        ASSERT_FALSE(stream->addOutput(
            CaptureOutput::microphone, [this](const SampleBuffer& b) { me.take(b); }, meQueue));
        ASSERT_FALSE(stream->addOutput(
            CaptureOutput::audio, [this](const SampleBuffer& b) { them.take(b); }, themQueue));
    }

    std::optional<CaptureError> startCall() {
        makeCallStream();
        return test::await(stream->startCapture())
            .value_or(CaptureError{false, QStringLiteral("start hung")});
    }

    QStringList stopsSoFar() {
        std::lock_guard guard(stopLock);
        return stops;
    }

    // Whether both sides have delivered at least this many more buffers.
    bool bothHeard(size_t atLeast = 3) {
        return test::spinUntil([&] { return me.count() >= atLeast && them.count() >= atLeast; });
    }

    QTemporaryDir client;
    PrivatePulse pulse;
    PulseAudioBackend backend;
    Heard me, them;
    SerialQueue meQueue{QStringLiteral("seance.audio.Me")};
    SerialQueue themQueue{QStringLiteral("seance.audio.Them")};
    std::mutex stopLock;
    QStringList stops;
    std::unique_ptr<CaptureStream> stream;
};

TEST_F(PulseCapture, callCaptureDeliversBothSidesTimedOnOneClock) {
    startServer({microphone, speakers});
    ASSERT_FALSE(startCall());
    ASSERT_TRUE(bothHeard(10));
    EXPECT_EQ(pulse.recordStreams(), 2);

    for (const auto& [side, heard] : {std::pair("Me", &me), std::pair("Them", &them)}) {
        SCOPED_TRACE(side);
        const auto buffers = heard->buffers();
        std::optional<double> previousEnd;
        for (const auto& buffer : buffers) {
            EXPECT_EQ(buffer.format,
                      (AudioFormat{PulseAudioBackend::callRate, PulseAudioBackend::callChannels}));
            ASSERT_GT(buffer.frames, 0);
            ASSERT_TRUE(buffer.time && buffer.duration);
            EXPECT_NEAR(*buffer.duration, double(buffer.frames) / PulseAudioBackend::callRate, 1e-9);
            // Later buffers start where the earlier ones ended, or later when the server lost audio.
            if (previousEnd) {
                EXPECT_GE(*buffer.time, *previousEnd - 1e-6);
            }
            previousEnd = *buffer.time + *buffer.duration;
            // Both sides are timed on the monotonic clock, so they share one timeline. The margin is the
            // test sine source's, which hands over two seconds at a time.
            EXPECT_NEAR(*buffer.time, buffer.arrival, 3.0);
        }
    }

    // The microphone is the sine source; the speakers play nothing yet.
    EXPECT_GT(me.peakFrom(0), 0.05f);
    EXPECT_LT(them.peakFrom(0), 1e-4f);
}

TEST_F(PulseCapture, soundPlayedOnTheSpeakersReachesThem) {
    startServer({microphone, speakers});
    ASSERT_FALSE(startCall());
    ASSERT_TRUE(bothHeard());
    const size_t before = them.count();
    ASSERT_TRUE(pulse.playTone(QStringLiteral("speakers"), 3));
    EXPECT_TRUE(test::spinUntil([&] { return them.peakFrom(before) > 0.2f; }))
        << "peak " << them.peakFrom(before);
    EXPECT_TRUE(test::awaitVoid(stream->stopCapture()));
}

// The app's own chime, played while a call is captured, is left out of this computer's sound; another
// program's sound on the same speakers is heard.
TEST_F(PulseCapture, theAppsOwnChimeIsLeftOutOfThem) {
    QSettings().remove(QStringLiteral("chime.muted"));
    startServer({microphone, speakers});
    ASSERT_FALSE(startCall());
    ASSERT_TRUE(bothHeard());
    const size_t before = them.count();
    {
        ChimePlayer player(ChimeOutput::pulse());
        player.play(Chime::listening());
        // The chime's stream on the speakers, asked of the server at most every 100 ms.
        QElapsedTimer asked;
        bool playing = false;
        auto chimeStream = [&] {
            if (!asked.isValid() || asked.elapsed() >= 100) {
                asked.restart();
                playing = !pulse
                               .pactl({QStringLiteral("list"), QStringLiteral("short"),
                                       QStringLiteral("sink-inputs")})
                               .trimmed()
                               .isEmpty();
            }
            return playing;
        };
        EXPECT_TRUE(test::spinUntil(chimeStream)) << "the chime plays on the speakers";
        // The player lets the stream go a while after the chime, which has sounded whole by then.
        EXPECT_TRUE(test::spinUntil([&] { return !chimeStream(); }, 15000));
    }
    // What the speakers played until then has reached the capture.
    const size_t after = them.count();
    ASSERT_TRUE(test::spinUntil([&] { return them.count() >= after + 5; }));
    ASSERT_GT(them.count(), before + 20);
    EXPECT_LT(them.peakFrom(before), 1e-4f);

    const size_t played = them.count();
    ASSERT_TRUE(pulse.playTone(QStringLiteral("speakers"), 1));
    EXPECT_TRUE(test::spinUntil([&] { return them.peakFrom(played) > 0.2f; }))
        << "peak " << them.peakFrom(played);
    EXPECT_TRUE(test::awaitVoid(stream->stopCapture()));
}

TEST_F(PulseCapture, stoppingEndsDeliveryAndReportsNothing) {
    startServer({microphone, speakers});
    ASSERT_FALSE(startCall());
    ASSERT_TRUE(bothHeard());
    ASSERT_TRUE(test::awaitVoid(stream->stopCapture(), 5000));
    EXPECT_EQ(pulse.recordStreams(), 0);
    // Whatever was on its way has reached the queues by now; nothing follows it.
    test::spinUntil([] { return false; }, 300);
    const size_t meAfter = me.count(), themAfter = them.count();
    test::spinUntil([] { return false; }, 500);
    EXPECT_EQ(me.count(), meAfter);
    EXPECT_EQ(them.count(), themAfter);
    stream.reset();
    EXPECT_TRUE(stopsSoFar().isEmpty());
}

TEST_F(PulseCapture, theServerGoingAwayReportsOneStop) {
    startServer({microphone, speakers});
    ASSERT_FALSE(startCall());
    ASSERT_TRUE(bothHeard());
    pulse.kill();
    ASSERT_TRUE(test::spinUntil([&] { return !stopsSoFar().isEmpty(); }));
    // Both streams fail with the connection; the stop is told once.
    test::spinUntil([] { return false; }, 300);
    const QStringList told = stopsSoFar();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.front(), QStringLiteral("The sound server went away."));
    EXPECT_TRUE(test::awaitVoid(stream->stopCapture(), 5000));
    stream.reset();
}

TEST_F(PulseCapture, aStartWithoutItsDevicesFailsAndLeavesNothingRecording) {
    struct Case {
        const char* name;
        QStringList devices;
        QString error;
        bool roomInput;
    };
    const Case cases[] = {
        {"no device at all", {}, QStringLiteral("No microphone to capture."), false},
        // The server falls back to the speakers' monitor as its default source: that is no microphone.
        {"speakers only", {speakers}, QStringLiteral("No microphone to capture."), false},
        {"microphone only", {microphone}, QStringLiteral("No sound output to capture."), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivatePulse server;
        const QString failed = server.start(c.devices);
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        qputenv("PULSE_SERVER", server.server().toUtf8());
        const auto error = startCall();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->description, c.error);
        EXPECT_FALSE(error->refused);
        EXPECT_EQ(server.recordStreams(), 0);
        stream.reset();
        // Room capture needs only the microphone; without one, it gives no sound.
        const auto found = test::await(backend.makeInput()->inputFormat());
        ASSERT_TRUE(found);
        const auto* format = std::get_if<AudioFormat>(&*found);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->isValid(), c.roomInput);
        TranscriptChannel me(QStringLiteral("Me"), {});
        RoomCapture room(std::make_shared<PulseAudioBackend>());
        const auto roomFailure = test::await(room.start(&me, nullptr));
        ASSERT_TRUE(roomFailure);
        if (c.roomInput) {
            EXPECT_FALSE(*roomFailure);
            EXPECT_TRUE(test::awaitVoid(room.stop()));
        } else {
            ASSERT_TRUE(*roomFailure);
            EXPECT_EQ(seanceFailureText(**roomFailure), "The microphone gives no sound right now.");
        }
        EXPECT_EQ(server.recordStreams(), 0);
    }
}

TEST(PulseErrors, everyCodeGivesTheAppsOwnSentence) {
    for (int code = 0; code < PA_ERR_MAX; ++code) {
        const CaptureError error = PulseAudioBackend::captureError(code);
        SCOPED_TRACE(pa_strerror(code));
        EXPECT_FALSE(error.description.contains(QString::fromUtf8(pa_strerror(code)), Qt::CaseInsensitive));
        EXPECT_TRUE(error.description.endsWith(u'.'));
        EXPECT_EQ(error.refused, code == PA_ERR_ACCESS || code == PA_ERR_AUTHKEY);
    }
}

TEST_F(PulseCapture, aStartWithoutAServerFailsAtOnce) {
    QTemporaryDir nowhere;
    qputenv("PULSE_SERVER", QByteArray("unix:") + nowhere.filePath(QStringLiteral("native")).toUtf8());
    QElapsedTimer clock;
    clock.start();
    const auto error = startCall();
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description,
              QStringLiteral("No sound server answers on this computer. Start PulseAudio or "
                             "PipeWire, then try again."));
    EXPECT_FALSE(error->refused);
}

TEST_F(PulseCapture, roomInputReadsTheDefaultSourceAndFollowsItsChange) {
    startServer({microphone + QStringLiteral(" rate=32000"), speakers});
    // What the input's threads write to outlives the input.
    std::mutex lock;
    std::vector<PcmBuffer> taken;
    std::atomic<int> changes = 0;
    std::unique_ptr<AudioInput> input = backend.makeInput();
    const auto found = test::await(input->inputFormat());
    ASSERT_TRUE(found);
    const auto* format = std::get_if<AudioFormat>(&*found);
    ASSERT_TRUE(format);
    EXPECT_EQ(*format, (AudioFormat{32000, 1}));

    input->installTap(4096, *format, [&](const PcmBuffer& buffer) {
        std::lock_guard guard(lock);
        taken.push_back(buffer);
    });
    input->setOnConfigurationChange([&] {
        EXPECT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
        ++changes;
    });
    const auto started = test::await(input->start());
    ASSERT_TRUE(started);
    ASSERT_FALSE(*started) << started->value().description.toStdString();
    ASSERT_TRUE(test::spinUntil([&] {
        std::lock_guard guard(lock);
        return taken.size() >= 3;
    }));
    {
        std::lock_guard guard(lock);
        for (const PcmBuffer& buffer : taken) {
            EXPECT_EQ(buffer.format, *format);
            EXPECT_GT(buffer.frameLength(), 0);
        }
    }

    // Another microphone becomes the default: the input says so, and reads in the new one's format.
    ASSERT_FALSE(pulse
                     .pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                             QStringLiteral("source_name=headset"), QStringLiteral("rate=16000")})
                     .isEmpty());
    ASSERT_FALSE(pulse.pactl({QStringLiteral("set-default-source"), QStringLiteral("headset")}).isEmpty());
    EXPECT_TRUE(test::spinUntil([&] { return changes > 0; }));
    input->removeTap();
    EXPECT_TRUE(test::awaitVoid(input->stop()));
    EXPECT_EQ(test::await(input->inputFormat()), std::optional<InputFormat>(AudioFormat{16000, 1}));
    input.reset();
}

// Removing a room input's tap returns only once the buffer in it has left it, and none follows, while the
// input still records: what the tap feeds may go at once, as when the app quits.
TEST_F(PulseCapture, removingARoomInputsTapWaitsForTheBufferInIt) {
    startServer({microphone});
    QTemporaryDir files;
    WavFileBackend::Options played;
    played.microphone = files.filePath(QStringLiteral("microphone.wav"));
    played.pace = 1;
    std::vector<float> tone(16000 * 20);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * float(std::sin(2 * std::numbers::pi * 300 * double(i) / 16000));
    ASSERT_TRUE(WavFile::write(played.microphone, PcmBuffer(AudioFormat{16000, 1}, std::move(tone))));
    const std::pair<const char*, std::shared_ptr<AudioBackend>> backends[] = {
        {"the sound server", std::make_shared<PulseAudioBackend>()},
        {"a file", std::make_shared<WavFileBackend>(played)},
    };
    for (const auto& [name, source] : backends) {
        SCOPED_TRACE(name);
        struct Taps {
            std::atomic<int> calls = 0;
            std::atomic<int> inside = 0;
        };
        // The tap runs on the input's thread and may outlive a failing test.
        auto taps = std::make_shared<Taps>();
        std::unique_ptr<AudioInput> input = source->makeInput();
        const auto found = test::await(input->inputFormat());
        ASSERT_TRUE(found);
        const auto* format = std::get_if<AudioFormat>(&*found);
        ASSERT_TRUE(format && format->isValid());
        input->installTap(4096, *format, [taps](const PcmBuffer&) {
            ++taps->calls;
            ++taps->inside;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            --taps->inside;
        });
        const auto started = test::await(input->start());
        ASSERT_TRUE(started && !*started);
        ASSERT_TRUE(test::spinUntil([&] { return taps->inside > 0; }));

        input->removeTap();
        EXPECT_EQ(taps->inside, 0);
        const int calls = taps->calls;
        test::spinUntil([] { return false; }, 500);
        EXPECT_EQ(taps->calls, calls);
        ASSERT_TRUE(test::awaitVoid(input->stop()));
        input.reset();
    }
}

TEST_F(PulseCapture, roomCaptureHearsAgainOnceARestartedServerAnswers) {
    startServer({microphone});
    TranscriptChannel me(QStringLiteral("Me"), {});
    auto heard = std::make_shared<AnalyzerInputStream>();
    me.receiver().attach(speechFormat, heard);
    RoomCapture room(std::make_shared<PulseAudioBackend>());
    const auto started = test::await(room.start(&me, nullptr));
    ASSERT_TRUE(started);
    ASSERT_FALSE(*started);
    ASSERT_TRUE(test::spinUntil([&] { return heard->pendingFrames() > 0; }));

    pulse.kill();
    test::spinUntil([] { return false; }, 500);
    const qsizetype beforeRestart = heard->pendingFrames();
    const QString failed = pulse.start({microphone});
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    EXPECT_TRUE(test::spinUntil([&] { return heard->pendingFrames() > beforeRestart + 1600; }, 10000))
        << "no audio since the restart";
    EXPECT_TRUE(test::awaitVoid(room.stop()));
}

TEST_F(PulseCapture, aFrozenServerCostsNoSilence) {
    startServer({microphone, speakers});
    ASSERT_FALSE(startCall());
    ASSERT_TRUE(bothHeard());
    // The test microphone hands audio over up to two seconds early; a longer freeze leaves it late by the
    // wall clock. Once the server runs again it hands over everything it owes: nothing was lost.
    pulse.pause();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    pulse.resume();
    const size_t resumed = me.count();
    ASSERT_TRUE(test::spinUntil([&] { return me.count() > resumed + 10; }, 10000));
    EXPECT_TRUE(test::awaitVoid(stream->stopCapture(), 5000));

    const auto buffers = me.buffers();
    for (size_t i = 1; i < buffers.size(); ++i)
        ASSERT_NEAR(*buffers[i].time, *buffers[i - 1].time + *buffers[i - 1].duration, 1e-6)
            << "buffer " << i << " of " << buffers.size();
}

TEST_F(PulseCapture, releasingTheRoomInputDoesNotWaitForTheServer) {
    startServer({microphone});
    std::unique_ptr<AudioInput> input = backend.makeInput();
    ASSERT_TRUE(test::await(input->inputFormat()));
    pulse.pause();
    // The input's helper now waits on a server that does not answer.
    auto asking = input->inputFormat();
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        pulse.resume();
    });
    QElapsedTimer clock;
    clock.start();
    input.reset();
    EXPECT_LT(clock.elapsed(), 500);
    later.join();
    EXPECT_TRUE(test::await(std::move(asking)));
}

// Quitting while a room séance records writes it and lets it go at once, while the sound server may still be
// handing the microphone's buffers over: none may reach the channel that went with it.
TEST_F(PulseCapture, quittingWhileARoomSeanceRecordsLetsNoBufferReachItsChannel) {
    startServer({microphone});
    // A second reader of the microphone shows when the server hands buffers over.
    auto witnessed = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<AudioInput> witness = backend.makeInput();
    const auto found = test::await(witness->inputFormat());
    ASSERT_TRUE(found);
    const auto* format = std::get_if<AudioFormat>(&*found);
    ASSERT_TRUE(format && format->isValid());
    witness->installTap(RoomCapture::tapFrames, *format, [witnessed](const PcmBuffer&) { ++*witnessed; });
    const auto listening = test::await(witness->start());
    ASSERT_TRUE(listening && !*listening);

    test::NoMeeting calendar;
    QTemporaryDir data;
    const QString snapshot = data.filePath(QStringLiteral("seance-en-cours.json"));
    SeanceAudioEngine::Parts parts;
    parts.backend = std::make_shared<PulseAudioBackend>();
    parts.transcribers.speech = std::make_shared<PocketSphinxTranscriber>(
        QStringList{QStringLiteral("/usr/share/pocketsphinx/model")});
    auto seance = std::make_unique<Seance>(
        test::quietSeance(std::make_shared<SeanceAudioEngine>(std::move(parts)), calendar, snapshot));
    seance->setCaptureSystemAudio(false);
    seance->setLanguage(SeanceLanguage::english);
    ASSERT_TRUE(test::awaitVoid(seance->start(false), 60000));
    ASSERT_TRUE(seance->state().is(SeanceState::Case::listening)) << seance->state().message().toStdString();
    ASSERT_TRUE(test::spinUntil([&] { return seance->level() > 0; })) << "the microphone reaches the séance";
    seance->setNotes(QStringLiteral("Call the printer"));

    {
        // The input closes on the shared pool: held, it closes only once the server has handed the
        // microphone over a few more times.
        HeldPool busy;
        seance->saveAtQuit();
        seance.reset();
        const int before = *witnessed;
        EXPECT_TRUE(test::spinUntil([&] { return *witnessed >= before + 3; }, 10000));
    }
    // Then the séance's input lets the microphone go.
    EXPECT_TRUE(test::spinUntil([&] { return pulse.recordStreams() == 1; }));
    const auto kept = SeanceSnapshot::load(snapshot);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->notes, "Call the printer");
    witness->removeTap();
    EXPECT_TRUE(test::awaitVoid(witness->stop()));
}

TEST_F(PulseCapture, roomCaptureFailsAsCallCaptureDoesWhenTheServerRefusesOrIsAway) {
    const QString refusal = seanceFailureText(PlatformError{captureErrorDomain, QString()});
    struct Case {
        const char* name;
        // The server the backend is pointed at, and its own server when it needs one.
        std::function<QByteArray(PrivatePulse&)> server;
        QString sentence;
    };
    QTemporaryDir nowhere;
    const Case cases[] = {
        {"no server",
         [&](PrivatePulse&) -> QByteArray { return "unix:" + nowhere.filePath("native").toUtf8(); },
         QStringLiteral(
             "No sound server answers on this computer. Start PulseAudio or PipeWire, then try again.")},
        // Over the network a client needs the server's cookie; this process has another one.
        {"a server that refuses this app",
         [](PrivatePulse& server) -> QByteArray {
             QTcpServer probe;
             if (!probe.listen(QHostAddress::LocalHost))
                 return {};
             const quint16 port = probe.serverPort();
             probe.close();
             const QString failed = server.start(
                 {microphone, speakers,
                  QStringLiteral("load-module module-native-protocol-tcp listen=127.0.0.1 port=%1 "
                                 "auth-anonymous=0 auth-cookie=%2")
                      .arg(port)
                      .arg(server.path(QStringLiteral("server-cookie")))});
             return failed.isEmpty() ? QByteArray("tcp:127.0.0.1:") + QByteArray::number(port) : QByteArray();
         },
         refusal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivatePulse server;
        const QByteArray address = c.server(server);
        ASSERT_FALSE(address.isEmpty());
        qputenv("PULSE_SERVER", address);
        auto sound = std::make_shared<PulseAudioBackend>();
        TranscriptChannel me(QStringLiteral("Me"), {});
        TranscriptChannel them(QStringLiteral("Them"), {});

        CallCapture call(sound, [](QString) {});
        const auto callFailure = test::await(call.start(&me, &them));
        ASSERT_TRUE(callFailure && *callFailure);
        EXPECT_EQ(seanceFailureText(**callFailure).toStdString(), c.sentence.toStdString());

        RoomCapture room(sound);
        const auto roomFailure = test::await(room.start(&me, nullptr));
        ASSERT_TRUE(roomFailure && *roomFailure);
        EXPECT_EQ(seanceFailureText(**roomFailure).toStdString(), c.sentence.toStdString());
    }
}

} // namespace
