/*
 * Stands in for live capture by playing WAVE files. Both the stream and the input read their files
 * whole at the start and hand them as tracks to a Player, whose thread cuts them into buffers and
 * delivers these in order of time. The stream passes each buffer on to its output's serial queue,
 * while the input calls its tap directly on the player's thread. Outputs or a tap are set up
 * before the start, and stopping waits for the player's thread to end.
 */
#include "platform/sound/WavFileBackend.h"

#include "platform/sound/SerialQueue.h"
#include "platform/sound/WavFile.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace nolvar {

namespace {

// Plays buffers of one or more files in the order of their times, on a thread of its own.
class Player {
public:
    // start is in seconds on the timeline that the tracks share; position counts the frames
    // already delivered, not single samples.
    struct Track {
        PcmBuffer audio;
        double start = 0;
        std::function<void(std::shared_ptr<const std::vector<float>>, AudioFormat, double time)> deliver;
        qsizetype position = 0;
    };

    ~Player() { stop(); }

    // Ends a run in progress, then starts a thread that owns the tracks. The pace is a speed
    // factor: at 2, a buffer timed at 3 s goes out 1.5 s after the start; at 0 or below there is
    // no waiting.
    void play(std::vector<Track> tracks, int bufferFrames, double pace) {
        stop();
        m_stopping = false;
        m_thread = std::thread([this, tracks = std::move(tracks), bufferFrames, pace]() mutable {
            const auto began = std::chrono::steady_clock::now();
            while (!m_stopping) {
                Track* next = nullptr;
                double nextTime = 0;
                for (Track& t : tracks) {
                    if (t.position >= t.audio.frameLength())
                        continue;
                    const double time = t.start + double(t.position) / t.audio.format.sampleRate;
                    // On equal times the track listed first wins, so the order is the same in
                    // every run.
                    if (!next || time < nextTime) {
                        next = &t;
                        nextTime = time;
                    }
                }
                if (!next)
                    return;
                // Measured from the one starting moment, so the time spent in deliveries does not
                // add up to a drift.
                if (pace > 0)
                    std::this_thread::sleep_until(began + std::chrono::duration<double>(nextTime / pace));
                const int channels = next->audio.format.channels;
                const qsizetype frames =
                    std::min<qsizetype>(bufferFrames, next->audio.frameLength() - next->position);
                // Samples are interleaved, so frame 4096 of a stereo track begins at sample 8192.
                const auto from = next->audio.samples.begin() + next->position * channels;
                auto chunk = std::make_shared<const std::vector<float>>(from, from + frames * channels);
                next->position += frames;
                next->deliver(std::move(chunk), next->audio.format, nextTime);
            }
        });
    }

    // The thread looks at the flag once per buffer, so this can last for a sleep and a delivery.
    // It must not be called on the player's own thread, which cannot join itself.
    void stop() {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_stopping = false;
};

std::optional<CaptureError> unreadable(const QString& path) {
    return CaptureError{false, QStringLiteral("The file %1 cannot be read.").arg(path)};
}

class WavCaptureStream : public CaptureStream {
public:
    explicit WavCaptureStream(WavFileBackend::Options options) : m_options(std::move(options)) {}

    std::optional<CaptureError> addOutput(CaptureOutput output, Handler handler,
                                          SerialQueue& queue) override {
        m_outputs.push_back({output, std::move(handler), &queue});
        return std::nullopt;
    }

    QCoro::Task<std::optional<CaptureError>> startCapture() override {
        std::vector<Player::Track> tracks;
        // All files are read before play begins, so an unreadable one fails the start with no
        // buffer sent. An output without a path is passed over and gets no buffers.
        for (const Output& output : m_outputs) {
            const bool mic = output.kind == CaptureOutput::microphone;
            const QString path = mic ? m_options.microphone : m_options.audio;
            if (path.isEmpty())
                continue;
            auto audio = WavFile::read(path);
            if (!audio)
                co_return unreadable(path);
            Player::Track track;
            track.audio = std::move(*audio);
            track.start = mic ? m_options.microphoneStart : m_options.audioStart;
            // Shared, because the lambda's call operator is const and could not change a plain
            // bool it had captured.
            auto started = std::make_shared<bool>(false);
            track.deliver = [handler = output.handler, queue = output.queue,
                             started](auto chunk, AudioFormat format, double time) {
                // Shared with the queued work, since the player waits only for a track's first
                // buffer and otherwise drops its own hold at once.
                auto handled = std::make_shared<std::promise<void>>();
                queue->async([handler, chunk, format, time, handled] {
                    // The buffer only points at the samples; the captured chunk keeps them alive
                    // through the handler. For the duration, 960 samples in 2 channels at 48000 Hz
                    // are 480 frames, or 0.01 s.
                    SampleBuffer buffer{format, *chunk, time,
                                        double(chunk->size()) / format.channels / format.sampleRate};
                    handler(buffer);
                    handled->set_value();
                });
                // Live, the earliest buffer arrives first and sets the streams' shared origin; played faster
                // than live, each file's first buffer is waited for so that this still holds.
                if (!*started) {
                    *started = true;
                    handled->get_future().wait();
                }
            };
            tracks.push_back(std::move(track));
        }
        m_player.play(std::move(tracks), m_options.bufferFrames, m_options.pace);
        co_return std::nullopt;
    }

    // Not to be called on an output's queue: the player may be waiting for that queue to handle a
    // first buffer, while this waits for the player.
    QCoro::Task<> stopCapture() override {
        m_player.stop();
        co_return;
    }

private:
    struct Output {
        CaptureOutput kind;
        Handler handler;
        SerialQueue* queue;
    };
    WavFileBackend::Options m_options;
    std::vector<Output> m_outputs;
    // Declared last, so it is destroyed first and its thread has ended before the other members
    // go.
    Player m_player;
};

class WavAudioInput : public AudioInput {
public:
    explicit WavAudioInput(WavFileBackend::Options options) : m_options(std::move(options)) {}

    // Gives a default AudioFormat when the file cannot be read.
    QCoro::Task<InputFormat> inputFormat() override {
        const auto audio = WavFile::read(m_options.microphone);
        co_return audio ? audio->format : AudioFormat{};
    }
    // start reads the buffer size and the format set here, so a change during play waits for the
    // next start, while a new tap takes over with the next buffer.
    void installTap(int bufferFrames, AudioFormat format, Tap tap) override {
        m_bufferFrames = bufferFrames;
        m_format = format;
        std::lock_guard calling(m_tap->lock);
        m_tap->tap = std::move(tap);
    }
    void removeTap() override {
        // A tap must not call this itself, as its thread already holds this lock.
        std::lock_guard calling(m_tap->lock);
        m_tap->tap = {};
    }

    QCoro::Task<std::optional<CaptureError>> start() override {
        auto audio = WavFile::read(m_options.microphone);
        if (!audio)
            co_return unreadable(m_options.microphone);
        // The tap is given the file's samples without conversion, so another format is refused.
        if (audio->format != m_format)
            co_return CaptureError{false, QStringLiteral("The tap's format is not the input's.")};
        Player::Track track;
        track.audio = std::move(*audio);
        // Shares the holder of the tap, not the tap itself, so a removal takes effect during play:
        // the player runs on and its buffers are dropped.
        track.deliver = [held = m_tap](auto chunk, AudioFormat format, double) {
            std::lock_guard calling(held->lock);
            if (held->tap)
                held->tap(PcmBuffer(format, *chunk));
        };
        m_player.play({std::move(track)}, m_bufferFrames, m_options.pace);
        co_return std::nullopt;
    }
    // The player's thread has ended when this returns.
    QCoro::Task<> stop() override {
        m_player.stop();
        co_return;
    }
    void setOnConfigurationChange(std::function<void()>) override {}

private:
    WavFileBackend::Options m_options;
    int m_bufferFrames = 4096;
    AudioFormat m_format;
    // Held through every call to the tap, so that removing the tap waits for the buffer in it.
    struct HeldTap {
        std::mutex lock;
        Tap tap;
    };
    std::shared_ptr<HeldTap> m_tap = std::make_shared<HeldTap>();
    Player m_player;
};

} // namespace

// The error callback goes unused: at the end of the files the buffers simply stop.
std::unique_ptr<CaptureStream> WavFileBackend::makeStream(std::function<void(QString)>) {
    return std::make_unique<WavCaptureStream>(m_options);
}

std::unique_ptr<AudioInput> WavFileBackend::makeInput() {
    return std::make_unique<WavAudioInput>(m_options);
}

} // namespace nolvar
