/*
 * Records the microphone and the sound output through PulseAudio, either as a capture of several
 * outputs or as one tapped input. Blocking calls run on a helper queue and hand their results to
 * the main thread, while samples and stream failures arrive on the connection's own loop thread
 * with the loop's lock held. Recorders borrow their connection, so they are closed before it. For
 * the tapped input, inputFormat() opens the connection and picks the source and installTap() sets
 * the format, so both come before start().
 */
#include "platform/PulseAudioBackend.h"

#include "platform/Latch.h"
#include "platform/SerialQueue.h"

#include <pulse/pulseaudio.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <mutex>

namespace nolvar {

namespace {

// A steady clock, so that setting the wall clock cannot shift sample times or fake a gap in
// readable().
double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Queued even when called on the main thread, so the work never runs inside the caller and needs a
// running event loop.
void onMainThread(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// Runs blocking work on a helper queue and resumes the caller on the main thread with its value.
template <typename T> QCoro::Task<T> offMainThread(SerialQueue& queue, std::function<T()> work) {
    // The queue is only used before the wait, and the task on it holds its own copy of the latch.
    // Only setting the latch is passed to the main thread, which is why the caller resumes there.
    auto done = Latch<std::shared_ptr<T>>::make();
    queue.async([work = std::move(work), done] {
        auto value = std::make_shared<T>(work());
        onMainThread([done, value] { done->set(value); });
    });
    co_return *(co_await done->wait());
}

// One connection to the sound server with its own thread. Methods named "…Locked" expect the loop's lock.
class PulseConnection {
public:
    PulseConnection() : m_loop(pa_threaded_mainloop_new()) {}
    ~PulseConnection() { close(); }

    // Blocking: connects and waits until the server answers. Error on failure.
    std::optional<CaptureError> open() {
        if (m_context)
            return std::nullopt;
        // The loop's thread runs from here on, so using the context needs the lock.
        if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0)
            return CaptureError{false, QStringLiteral("The sound server cannot be reached.")};
        pa_threaded_mainloop_lock(m_loop);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Nolvar");
        // Set before connecting, so that each state change wakes the wait below.
        pa_context_set_state_callback(m_context, &PulseConnection::contextState, this);
        pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        pa_context_state_t state;
        // Waiting gives up the lock so that the loop's thread can work, and takes it again before
        // returning. A wake-up alone does not mean that the server is ready, so the state is read
        // again each time; a failed or terminated context ends the loop too.
        while ((state = pa_context_get_state(m_context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
            pa_threaded_mainloop_wait(m_loop);
        std::optional<CaptureError> error;
        if (state != PA_CONTEXT_READY)
            error = errorLocked();
        pa_threaded_mainloop_unlock(m_loop);
        return error;
    }

    // Takes down the context under the lock, then the thread, then the loop. A second call finds a
    // null loop and does nothing, and open() cannot revive a closed connection.
    void close() {
        if (!m_loop)
            return;
        if (m_context) {
            pa_threaded_mainloop_lock(m_loop);
            // With the callbacks cleared, disconnecting cannot call into an object that is being
            // torn down.
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
            pa_threaded_mainloop_unlock(m_loop);
        }
        // Stopping waits for the loop's thread to end, so holding the lock here would deadlock.
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }

    // The flag is true only when the server refused access. Without a context there is no code to
    // ask for, so the unknown error is used.
    CaptureError errorLocked() const {
        const int code = m_context ? pa_context_errno(m_context) : PA_ERR_UNKNOWN;
        return CaptureError{code == PA_ERR_ACCESS, QString::fromUtf8(pa_strerror(code)) + u'.'};
    }

    // Blocking: the default source, unless it is a sink's monitor (the server falls back to one when there
    // is no microphone, and that is not one); the default sink and its monitor.
    struct Devices {
        QByteArray microphone;
        QByteArray sink;
        QByteArray monitor;
    };
    Devices devices() {
        Devices found;
        // The library takes plain functions without captures, so this pair carries what they need.
        // It may live on the stack because waitLocked() does not return while the operation is
        // running.
        std::pair<PulseConnection*, Devices*> context(this, &found);
        pa_threaded_mainloop_lock(m_loop);
        waitLocked(pa_context_get_server_info(
            m_context,
            [](pa_context*, const pa_server_info* info, void* data) {
                auto* self = static_cast<std::pair<PulseConnection*, Devices*>*>(data);
                // No info means that the query failed: the names stay empty and both lookups below
                // are skipped. The strings last only for this call, so they are copied.
                if (info) {
                    self->second->microphone = info->default_source_name ? info->default_source_name : "";
                    self->second->sink = info->default_sink_name ? info->default_sink_name : "";
                }
                pa_threaded_mainloop_signal(self->first->m_loop, 0);
            },
            &context));
        if (!found.microphone.isEmpty()) {
            waitLocked(pa_context_get_source_info_by_name(
                m_context, found.microphone.constData(),
                [](pa_context*, const pa_source_info* info, int eol, void* data) {
                    auto* self = static_cast<std::pair<PulseConnection*, Devices*>*>(data);
                    // The callback runs for the source and again at the end of the list, with eol
                    // set and no info, so both are checked. Example: the monitor of sink 3 has
                    // monitor_of_sink 3 and is cleared; a real microphone has PA_INVALID_INDEX and
                    // stays.
                    if (info && !eol && info->monitor_of_sink != PA_INVALID_INDEX)
                        self->second->microphone.clear();
                    pa_threaded_mainloop_signal(self->first->m_loop, 0);
                },
                &context));
        }
        if (!found.sink.isEmpty()) {
            waitLocked(pa_context_get_sink_info_by_name(
                m_context, found.sink.constData(),
                [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                    auto* self = static_cast<std::pair<PulseConnection*, Devices*>*>(data);
                    if (info && !eol && info->monitor_source_name)
                        self->second->monitor = info->monitor_source_name;
                    pa_threaded_mainloop_signal(self->first->m_loop, 0);
                },
                &context));
        }
        pa_threaded_mainloop_unlock(m_loop);
        return found;
    }

    // Blocking: the format of a source; none when it does not exist.
    AudioFormat sourceFormat(const QByteArray& name) {
        AudioFormat format;
        if (name.isEmpty())
            return format;
        std::pair<PulseConnection*, AudioFormat*> context(this, &format);
        pa_threaded_mainloop_lock(m_loop);
        waitLocked(pa_context_get_source_info_by_name(
            m_context, name.constData(),
            [](pa_context*, const pa_source_info* info, int eol, void* data) {
                auto* self = static_cast<std::pair<PulseConnection*, AudioFormat*>*>(data);
                if (info && !eol)
                    *self->second =
                        AudioFormat{double(info->sample_spec.rate), int(info->sample_spec.channels)};
                pa_threaded_mainloop_signal(self->first->m_loop, 0);
            },
            &context));
        pa_threaded_mainloop_unlock(m_loop);
        return format;
    }

    pa_threaded_mainloop* loop() const { return m_loop; }
    pa_context* context() const { return m_context; }

private:
    // Must not run on the loop's own thread, which would wait for itself. A null operation means
    // that the request was not sent; the caller's result then keeps its starting value.
    void waitLocked(pa_operation* operation) {
        if (!operation)
            return;
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(m_loop);
        pa_operation_unref(operation);
    }

    static void contextState(pa_context*, void* data) {
        pa_threaded_mainloop_signal(static_cast<PulseConnection*>(data)->m_loop, 0);
    }

    pa_threaded_mainloop* m_loop;
    pa_context* m_context = nullptr;
};

// One record stream of float samples, handing each fragment over on the server's thread with its time on
// the monotonic clock.
class PulseRecorder {
public:
    using Deliver = std::function<void(std::span<const float>, AudioFormat, double time)>;

    // Both callbacks run on the loop's thread with its lock held, so they must return quickly and
    // must not call the blocking methods here.
    PulseRecorder(PulseConnection& connection, Deliver deliver, std::function<void(QString)> failed)
        : m_connection(connection), m_deliver(std::move(deliver)), m_failed(std::move(failed)) {}
    ~PulseRecorder() { close(); }

    // Blocking: records from the source in the format, in fragments of about the given frames.
    std::optional<CaptureError> open(const QByteArray& source, AudioFormat format, int fragmentFrames,
                                     const char* name) {
        m_format = format;
        pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, uint32_t(format.sampleRate), uint8_t(format.channels)};
        pa_threaded_mainloop* loop = m_connection.loop();
        pa_threaded_mainloop_lock(loop);
        m_stream = pa_stream_new(m_connection.context(), name, &spec, nullptr);
        if (!m_stream) {
            auto error = m_connection.errorLocked();
            pa_threaded_mainloop_unlock(loop);
            return error;
        }
        pa_stream_set_state_callback(m_stream, &PulseRecorder::streamState, this);
        pa_stream_set_read_callback(m_stream, &PulseRecorder::readable, this);
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        // In bytes: 4800 frames of stereo are 4800 * 2 * 4 = 38400. PA_STREAM_ADJUST_LATENCY below
        // asks the server to fit the source's latency to this size.
        attr.fragsize = uint32_t(fragmentFrames) * uint32_t(format.channels) * sizeof(float);
        pa_stream_connect_record(m_stream, source.isEmpty() ? nullptr : source.constData(), &attr,
                                 PA_STREAM_ADJUST_LATENCY);
        pa_stream_state_t state;
        while ((state = pa_stream_get_state(m_stream)) != PA_STREAM_READY && PA_STREAM_IS_GOOD(state))
            pa_threaded_mainloop_wait(loop);
        std::optional<CaptureError> error;
        // A failure while opening is told by the return value alone: m_running is still false, so
        // streamState() does not report it too.
        if (state != PA_STREAM_READY)
            error = m_connection.errorLocked();
        else
            m_running = true;
        pa_threaded_mainloop_unlock(loop);
        return error;
    }

    // Blocking: stops recording; no report follows.
    void close() {
        if (!m_stream)
            return;
        pa_threaded_mainloop* loop = m_connection.loop();
        pa_threaded_mainloop_lock(loop);
        // Holding the lock means that no callback is in progress. Clearing the flag and the
        // callbacks before disconnecting keeps a wanted stop from being reported as a failure.
        m_running = false;
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
        pa_threaded_mainloop_unlock(loop);
    }

private:
    static void streamState(pa_stream* stream, void* data) {
        auto* self = static_cast<PulseRecorder*>(data);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        // Reports only a stream that was recording, and only once, because the flag is cleared
        // first. During open() this just wakes the waiting loop.
        if (self->m_running && !PA_STREAM_IS_GOOD(state)) {
            self->m_running = false;
            if (self->m_failed)
                self->m_failed(self->m_connection.errorLocked().description);
        }
        pa_threaded_mainloop_signal(self->m_connection.loop(), 0);
    }

    static void readable(pa_stream* stream, size_t, void* data) {
        auto* self = static_cast<PulseRecorder*>(data);
        const size_t frameBytes = sizeof(float) * size_t(self->m_format.channels);
        // One call may find several fragments waiting, and each must be dropped before the next
        // can be peeked.
        while (pa_stream_readable_size(stream) > 0) {
            const void* bytes = nullptr;
            size_t length = 0;
            if (pa_stream_peek(stream, &bytes, &length) < 0)
                return;
            if (length == 0)
                return;
            const qint64 frames = qint64(length / frameBytes);
            const double rate = self->m_format.sampleRate;
            const double now = monotonicSeconds();
            // The first fragment has just ended, so it began its own length ago: 4800 frames at
            // 48000 Hz arriving at 100.0 s put the anchor at 99.9 s. Later times count frames from
            // there, which keeps delivery jitter out of them.
            if (self->m_anchor < 0)
                self->m_anchor = now - double(frames) / rate;
            // Audio the server lost (an overrun) shows as time running ahead of the frames counted: count
            // it as missing, so that the receiver fills it with silence.
            const double behind = now - (self->m_anchor + double(self->m_frames + frames) / rate);
            // Lateness up to a quarter of a second is left alone as jitter. Example: with anchor
            // 99.9 and 4800 frames counted, 4800 more are due at 100.1. Arriving at 100.6 they are
            // 0.5 behind, so 24000 frames are added and the fragment's time is 99.9 + 28800 /
            // 48000 = 100.5.
            if (behind > 0.25)
                self->m_frames += qint64(behind * rate);
            const double time = self->m_anchor + double(self->m_frames) / rate;
            // Null bytes with a length are a hole in the recording: nothing is delivered, but its
            // frames are still counted and dropped, so the next time is right.
            if (bytes)
                self->m_deliver(std::span<const float>(static_cast<const float*>(bytes),
                                                       size_t(frames) * size_t(self->m_format.channels)),
                                self->m_format, time);
            self->m_frames += frames;
            pa_stream_drop(stream);
        }
    }

    // Borrowed: it must outlive the recorder, whose close() takes its lock.
    PulseConnection& m_connection;
    Deliver m_deliver;
    std::function<void(QString)> m_failed;
    pa_stream* m_stream = nullptr;
    AudioFormat m_format;
    // Monotonic time of frame 0; negative until the first fragment arrives.
    double m_anchor = -1;
    qint64 m_frames = 0;
    bool m_running = false;
};

class PulseCaptureStream : public CaptureStream {
public:
    explicit PulseCaptureStream(std::function<void(QString)> didStop)
        : m_didStop(std::move(didStop)),
          m_helper(std::make_unique<SerialQueue>(QStringLiteral("seance.pulse"))) {}
    ~PulseCaptureStream() override {
        // The helper finishes any pending start before the recorders go.
        m_helper.reset();
        m_recorders.clear();
        m_connection.reset();
    }

    std::optional<CaptureError> addOutput(CaptureOutput output, Handler handler,
                                          SerialQueue& queue) override {
        // The queue is kept as a bare pointer and must outlive the deliveries. The helper reads
        // this list in open(), so outputs are added before startCapture().
        m_outputs.push_back({output, std::move(handler), &queue});
        return std::nullopt;
    }

    QCoro::Task<std::optional<CaptureError>> startCapture() override {
        co_return co_await offMainThread<std::optional<CaptureError>>(*m_helper, [this] {
            auto error = open();
            // A start that failed halfway leaves nothing recording.
            if (error)
                close();
            return error;
        });
    }

    QCoro::Task<> stopCapture() override {
        co_await offMainThread<bool>(*m_helper, [this] {
            close();
            return true;
        });
    }

private:
    void close() {
        // Closing a recorder locks the connection's loop, which must still exist.
        m_recorders.clear();
        m_connection.reset();
    }

    std::optional<CaptureError> open() {
        m_connection = std::make_unique<PulseConnection>();
        if (auto error = m_connection->open())
            return error;
        const auto devices = m_connection->devices();
        // The server converts from each device's own format, so both kinds of output arrive alike.
        const AudioFormat format{PulseAudioBackend::callRate, PulseAudioBackend::callChannels};
        // Either stream stopping by itself is told once.
        auto told = std::make_shared<std::atomic<bool>>(false);
        // Runs on the loop's thread. exchange() gives back the old value: the first stream to fail
        // gets false and reports, a second gets true and stays quiet. Each open() makes a fresh
        // flag.
        auto failed = [didStop = m_didStop, told](QString description) {
            if (!told->exchange(true) && didStop)
                didStop(description);
        };
        for (const Output& output : m_outputs) {
            const bool mic = output.kind == CaptureOutput::microphone;
            const QByteArray source = mic ? devices.microphone : devices.monitor;
            // Stopped here because the recorder would pass an empty name on as null, leaving the
            // choice of source to the server.
            if (source.isEmpty())
                return CaptureError{false, mic ? QStringLiteral("No microphone to capture.")
                                               : QStringLiteral("No sound output to capture.")};
            auto deliver = [handler = output.handler, queue = output.queue](std::span<const float> samples,
                                                                            AudioFormat f, double time) {
                // The server's memory is only lent for this call: the queue gets a copy.
                auto copy = std::make_shared<const std::vector<float>>(samples.begin(), samples.end());
                // The task holds the handler and the samples but not this stream, so buffers
                // already queued are still handed over after close(). The last value is the length
                // in seconds: 9600 floats in two channels at 48000 Hz give 9600 / 2 / 48000 = 0.1.
                queue->async([handler, copy, f, time] {
                    handler(SampleBuffer{f, *copy, time, double(copy->size()) / f.channels / f.sampleRate});
                });
            };
            auto recorder = std::make_unique<PulseRecorder>(*m_connection, deliver, failed);
            // Fragments of a tenth of a second. On an error this recorder closes itself as it goes
            // out of scope, and startCapture() closes those already stored.
            if (auto error = recorder->open(source, format, int(format.sampleRate / 10),
                                            mic ? "Nolvar microphone" : "Nolvar sound output"))
                return error;
            m_recorders.push_back(std::move(recorder));
        }
        return std::nullopt;
    }

    struct Output {
        CaptureOutput kind;
        Handler handler;
        SerialQueue* queue;
    };
    std::function<void(QString)> m_didStop;
    std::vector<Output> m_outputs;
    std::unique_ptr<PulseConnection> m_connection;
    std::vector<std::unique_ptr<PulseRecorder>> m_recorders;
    std::unique_ptr<SerialQueue> m_helper;
};

class PulseAudioInput : public AudioInput {
public:
    PulseAudioInput() : m_helper(std::make_unique<SerialQueue>(QStringLiteral("seance.pulse"))) {}
    ~PulseAudioInput() override {
        // Server events that come while the connection closes must not reach the queue once it is gone.
        {
            std::lock_guard guard(m_lock);
            m_closing = true;
        }
        // Its tasks use the recorder and the connection, so the helper goes before both.
        m_helper.reset();
        m_recorder.reset();
        *m_alive = false;
        m_connection.reset();
    }

    QCoro::Task<AudioFormat> inputFormat() override {
        co_return co_await offMainThread<AudioFormat>(*m_helper, [this]() -> AudioFormat {
            // Kept only once it has opened, so a failed attempt gives an empty format and the next
            // call tries again.
            if (!m_connection) {
                auto connection = std::make_unique<PulseConnection>();
                if (connection->open())
                    return {};
                m_connection = std::move(connection);
                subscribe();
            }
            const auto devices = m_connection->devices();
            {
                // Taken only after devices() has returned: callbacks already hold the loop's lock
                // when they take this mutex, so waiting for the loop while holding it could
                // deadlock.
                std::lock_guard guard(m_lock);
                m_source = devices.microphone;
            }
            return m_connection->sourceFormat(devices.microphone);
        });
    }

    // Format and size count from the next start(); a new tap is used from the next fragment on.
    void installTap(int bufferFrames, AudioFormat format, Tap tap) override {
        std::lock_guard guard(m_lock);
        m_bufferFrames = bufferFrames;
        m_format = format;
        m_tap = std::move(tap);
    }

    void removeTap() override {
        std::lock_guard guard(m_lock);
        m_tap = {};
    }

    QCoro::Task<std::optional<CaptureError>> start() override {
        co_return co_await offMainThread<std::optional<CaptureError>>(
            *m_helper, [this]() -> std::optional<CaptureError> {
                if (!m_connection)
                    return CaptureError{false, QStringLiteral("The sound server cannot be reached.")};
                QByteArray source;
                AudioFormat format;
                int frames;
                {
                    std::lock_guard guard(m_lock);
                    source = m_source;
                    format = m_format;
                    frames = m_bufferFrames;
                }
                auto deliver = [this](std::span<const float> samples, AudioFormat f, double) {
                    Tap tap;
                    {
                        // Copied out so that the tap runs without the mutex and may itself call
                        // installTap() or removeTap(). It runs on the loop's thread.
                        std::lock_guard guard(m_lock);
                        tap = m_tap;
                    }
                    if (tap)
                        tap(PcmBuffer(f, std::vector<float>(samples.begin(), samples.end())));
                };
                auto recorder = std::make_unique<PulseRecorder>(*m_connection, deliver,
                                                                [this](QString) { configurationChanged(); });
                if (auto error = recorder->open(source, format, frames, "Nolvar microphone"))
                    return error;
                // Stored only once it records, so a failed start leaves an earlier recorder in
                // place.
                m_recorder = std::move(recorder);
                return std::nullopt;
            });
    }

    void stop() override {
        // Closing waits for the loop's lock, so the helper does it, after any start queued
        // earlier; this returns at once.
        m_helper->async([this] { m_recorder.reset(); });
    }

    void setOnConfigurationChange(std::function<void()> handler) override {
        std::lock_guard guard(m_lock);
        m_onChange = std::move(handler);
    }

private:
    // Server events: a new default source, or the source in use going away.
    void subscribe() {
        pa_threaded_mainloop* loop = m_connection->loop();
        pa_threaded_mainloop_lock(loop);
        pa_context_set_subscribe_callback(
            m_connection->context(),
            [](pa_context*, pa_subscription_event_type_t type, uint32_t, void* data) {
                const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
                const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
                if (facility == PA_SUBSCRIPTION_EVENT_SERVER ||
                    (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind == PA_SUBSCRIPTION_EVENT_REMOVE))
                    static_cast<PulseAudioInput*>(data)->configurationChanged();
            },
            this);
        if (pa_operation* op = pa_context_subscribe(
                m_connection->context(),
                pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE), nullptr,
                nullptr))
            pa_operation_unref(op);
        pa_threaded_mainloop_unlock(loop);
    }

    // On the server's thread: the main thread hears of it when the default source really changed.
    void configurationChanged() {
        std::lock_guard guard(m_lock);
        if (m_closing)
            return;
        // Left to the helper because devices() waits for the loop, and this runs on the loop's own
        // thread.
        m_helper->async([this, alive = m_alive] {
            if (!*alive || !m_connection)
                return;
            const QByteArray now = m_connection->devices().microphone;
            std::function<void()> handler;
            {
                std::lock_guard guard(m_lock);
                // While a recorder is in place, only a different source counts: with m_source "a",
                // a default of "a" ends here and "b" is told. Without a recorder each event is
                // told. m_source changes only in inputFormat(), so "b" is told again at the next
                // event until that is called.
                const bool same = now == m_source && m_recorder;
                if (same)
                    return;
                handler = m_onChange;
            }
            if (handler)
                onMainThread([handler, alive] {
                    // The input may be gone by the time the main thread gets here, so the shared
                    // flag is asked and no member is touched.
                    if (*alive)
                        handler();
                });
        });
    }

    // Guards the source, format, buffer size, tap, change handler and closing flag, which several
    // threads use. The connection and the recorder are used only by the helper's tasks until the
    // helper is gone.
    std::mutex m_lock;
    QByteArray m_source;
    AudioFormat m_format;
    int m_bufferFrames = 4096;
    Tap m_tap;
    std::function<void()> m_onChange;
    bool m_closing = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<PulseConnection> m_connection;
    std::unique_ptr<PulseRecorder> m_recorder;
    std::unique_ptr<SerialQueue> m_helper;
};

} // namespace

std::unique_ptr<CaptureStream> PulseAudioBackend::makeStream(std::function<void(QString)> didStopWithError) {
    return std::make_unique<PulseCaptureStream>(std::move(didStopWithError));
}

std::unique_ptr<AudioInput> PulseAudioBackend::makeInput() {
    return std::make_unique<PulseAudioInput>();
}

} // namespace nolvar
