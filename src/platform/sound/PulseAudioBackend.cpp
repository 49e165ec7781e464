#include "platform/sound/PulseAudioBackend.h"

#include "client/Latch.h"
#include "platform/sound/OwnSound.h"
#include "platform/sound/SerialQueue.h"

#include <pulse/pulseaudio.h>

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace nolvar {

namespace {

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void onMainThread(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// Runs blocking work on a helper queue and resumes the caller on the main thread with its value.
template <typename T> QCoro::Task<T> offMainThread(SerialQueue& queue, std::function<T()> work) {
    auto done = Latch<std::shared_ptr<T>>::make();
    queue.async([work = std::move(work), done] {
        auto value = std::make_shared<T>(work());
        onMainThread([done, value] { done->set(value); });
    });
    co_return *(co_await done->wait());
}

} // namespace

// The library's own texts ("Connection refused") name the transport, not what it means for a recording.
CaptureError PulseAudioBackend::captureError(int code) {
    switch (code) {
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY:
        return {true, QStringLiteral("The sound server refuses to let Nolvar record.")};
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_INVALIDSERVER:
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_VERSION:
        return {false,
                QStringLiteral("No sound server answers on this computer. Start PulseAudio or PipeWire, "
                               "then try again.")};
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_KILLED:
        return {false, QStringLiteral("The sound server went away.")};
    case PA_ERR_TIMEOUT:
        return {false, QStringLiteral("The sound server stopped answering.")};
    case PA_ERR_NOENTITY:
        return {false, QStringLiteral("The sound device is gone.")};
    default:
        return {false, QStringLiteral("The sound server couldn't record.")};
    }
}

namespace {

// One connection to the sound server with its own thread. Methods named "…Locked" expect the loop's lock.
class PulseConnection {
public:
    PulseConnection() : m_loop(pa_threaded_mainloop_new()) {}
    ~PulseConnection() { close(); }

    // Before open: told on the server's thread, under the loop's lock, when a working connection breaks.
    void setOnLost(std::function<void()> onLost) { m_onLost = std::move(onLost); }

    // Blocking: connects and waits until the server answers. Error on failure.
    std::optional<CaptureError> open() {
        if (m_context)
            return std::nullopt;
        if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0)
            return CaptureError{false, QStringLiteral("The sound server cannot be reached.")};
        pa_threaded_mainloop_lock(m_loop);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Nolvar");
        pa_context_set_state_callback(m_context, &PulseConnection::contextState, this);
        pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        pa_context_state_t state;
        while ((state = pa_context_get_state(m_context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
            pa_threaded_mainloop_wait(m_loop);
        std::optional<CaptureError> error;
        if (state != PA_CONTEXT_READY)
            error = errorLocked();
        pa_threaded_mainloop_unlock(m_loop);
        return error;
    }

    void close() {
        if (!m_loop)
            return;
        if (m_context) {
            pa_threaded_mainloop_lock(m_loop);
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
            pa_threaded_mainloop_unlock(m_loop);
        }
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }

    // Whether the server still answers on this connection.
    bool isReady() {
        if (!m_context)
            return false;
        pa_threaded_mainloop_lock(m_loop);
        const bool ready = pa_context_get_state(m_context) == PA_CONTEXT_READY;
        pa_threaded_mainloop_unlock(m_loop);
        return ready;
    }

    CaptureError errorLocked() const {
        return PulseAudioBackend::captureError(m_context ? pa_context_errno(m_context) : PA_ERR_UNKNOWN);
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
        std::pair<PulseConnection*, Devices*> context(this, &found);
        pa_threaded_mainloop_lock(m_loop);
        waitLocked(pa_context_get_server_info(
            m_context,
            [](pa_context*, const pa_server_info* info, void* data) {
                auto* self = static_cast<std::pair<PulseConnection*, Devices*>*>(data);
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
    void waitLocked(pa_operation* operation) {
        if (!operation)
            return;
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(m_loop);
        pa_operation_unref(operation);
    }

    static void contextState(pa_context* context, void* data) {
        auto* self = static_cast<PulseConnection*>(data);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            self->m_ready = true;
        } else if (self->m_ready && !PA_CONTEXT_IS_GOOD(state)) {
            self->m_ready = false;
            if (self->m_onLost)
                self->m_onLost();
        }
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    pa_threaded_mainloop* m_loop;
    pa_context* m_context = nullptr;
    std::function<void()> m_onLost;
    // On the server's thread only.
    bool m_ready = false;
};

// One record stream of float samples, handing each fragment over on the server's thread with its time: the
// monotonic clock at the first fragment, then the frames counted since.
class PulseRecorder {
public:
    using Deliver = std::function<void(std::span<const float>, AudioFormat, double time)>;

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
        attr.fragsize = uint32_t(fragmentFrames) * uint32_t(format.channels) * sizeof(float);
        pa_stream_connect_record(m_stream, source.isEmpty() ? nullptr : source.constData(), &attr,
                                 PA_STREAM_ADJUST_LATENCY);
        pa_stream_state_t state;
        while ((state = pa_stream_get_state(m_stream)) != PA_STREAM_READY && PA_STREAM_IS_GOOD(state))
            pa_threaded_mainloop_wait(loop);
        std::optional<CaptureError> error;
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
        while (pa_stream_readable_size(stream) > 0) {
            const void* bytes = nullptr;
            size_t length = 0;
            if (pa_stream_peek(stream, &bytes, &length) < 0)
                return;
            if (length == 0)
                return;
            const qint64 frames = qint64(length / frameBytes);
            const double rate = self->m_format.sampleRate;
            if (self->m_anchor < 0)
                self->m_anchor = monotonicSeconds() - double(frames) / rate;
            // Only frames move the time on: audio that comes late or in bursts is all there, and the sound
            // card's clock drifting from this one is no loss either. A hole the server leaves in the stream
            // (no data) counts as frames, so the receiver fills it with silence.
            const double time = self->m_anchor + double(self->m_frames) / rate;
            if (bytes)
                self->m_deliver(std::span<const float>(static_cast<const float*>(bytes),
                                                       size_t(frames) * size_t(self->m_format.channels)),
                                self->m_format, time);
            self->m_frames += frames;
            pa_stream_drop(stream);
        }
    }

    PulseConnection& m_connection;
    Deliver m_deliver;
    std::function<void(QString)> m_failed;
    pa_stream* m_stream = nullptr;
    AudioFormat m_format;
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
        m_recorders.clear();
        m_connection.reset();
    }

    std::optional<CaptureError> open() {
        m_connection = std::make_unique<PulseConnection>();
        if (auto error = m_connection->open())
            return error;
        const auto devices = m_connection->devices();
        const AudioFormat format{PulseAudioBackend::callRate, PulseAudioBackend::callChannels};
        // Either stream stopping by itself is told once.
        auto told = std::make_shared<std::atomic<bool>>(false);
        auto failed = [didStop = m_didStop, told](QString description) {
            if (!told->exchange(true) && didStop)
                didStop(description);
        };
        for (const Output& output : m_outputs) {
            const bool mic = output.kind == CaptureOutput::microphone;
            const QByteArray source = mic ? devices.microphone : devices.monitor;
            if (source.isEmpty())
                return CaptureError{false, mic ? QStringLiteral("No microphone to capture.")
                                               : QStringLiteral("No sound output to capture.")};
            auto deliver = [handler = output.handler, queue = output.queue,
                            mic](std::span<const float> samples, AudioFormat f, double time) {
                // The server's memory is only lent for this call: the queue gets a copy.
                auto heard = std::make_shared<std::vector<float>>(samples.begin(), samples.end());
                // This computer's sound holds the app's own chime too, which is nobody on the far side.
                if (!mic)
                    OwnSound::shared().silence(*heard, f, OwnSound::now());
                std::shared_ptr<const std::vector<float>> copy = std::move(heard);
                queue->async([handler, copy, f, time] {
                    handler(SampleBuffer{f, *copy, time, double(copy->size()) / f.channels / f.sampleRate});
                });
            };
            auto recorder = std::make_unique<PulseRecorder>(*m_connection, deliver, failed);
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

// Room capture. Its state lives apart from it and is used on a helper queue and on the server's thread; the
// input's release hands that state to a pool thread to close, since closing waits for both.
class PulseAudioInput : public AudioInput {
public:
    PulseAudioInput() : m_core(std::make_shared<Core>(m_alive)) {}
    ~PulseAudioInput() override {
        *m_alive = false;
        m_core->beginClosing();
        QThreadPool::globalInstance()->start([core = std::move(m_core)] { core->close(); });
    }

    QCoro::Task<InputFormat> inputFormat() override {
        Core* core = m_core.get();
        co_return co_await offMainThread<InputFormat>(*core->helper, [core]() -> InputFormat {
            if (auto error = core->connect())
                return *error;
            const auto devices = core->connection->devices();
            {
                std::lock_guard guard(core->lock);
                core->source = devices.microphone;
            }
            return core->connection->sourceFormat(devices.microphone);
        });
    }

    void installTap(int bufferFrames, AudioFormat format, Tap tap) override {
        {
            std::lock_guard guard(m_core->lock);
            m_core->bufferFrames = bufferFrames;
            m_core->format = format;
        }
        std::lock_guard calling(m_core->tapCall);
        m_core->tap = std::move(tap);
    }

    void removeTap() override {
        std::lock_guard calling(m_core->tapCall);
        m_core->tap = {};
    }

    QCoro::Task<std::optional<CaptureError>> start() override {
        Core* core = m_core.get();
        co_return co_await offMainThread<std::optional<CaptureError>>(*core->helper,
                                                                      [core] { return core->start(); });
    }

    QCoro::Task<> stop() override {
        Core* core = m_core.get();
        // Closing the recorder takes the server's lock, which a buffer on its way to the tap holds.
        co_await offMainThread<bool>(*core->helper, [core] {
            core->recorder.reset();
            return true;
        });
    }

    void setOnConfigurationChange(std::function<void()> handler) override {
        std::lock_guard guard(m_core->lock);
        m_core->onChange = std::move(handler);
    }

private:
    struct Core {
        explicit Core(std::shared_ptr<bool> inputAlive) : alive(std::move(inputAlive)) {}

        // From any thread: work for the helper, unless the input is closing.
        void post(std::function<void()> work) {
            std::lock_guard guard(lock);
            if (!closing)
                helper->async(std::move(work));
        }

        void beginClosing() {
            {
                std::lock_guard guard(lock);
                closing = true;
            }
            wake.notify_all();
        }

        // Waits for the helper's work, then for the server's thread.
        void close() {
            beginClosing();
            helper.reset();
            recorder.reset();
            connection.reset();
        }

        // On the helper: a connection that answers, made anew when the server went away (a restart drops
        // every stream it had). Why not when the server cannot be reached.
        std::optional<CaptureError> connect() {
            if (connection && connection->isReady())
                return std::nullopt;
            recorder.reset();
            connection.reset();
            auto fresh = std::make_unique<PulseConnection>();
            fresh->setOnLost([this] { post([this] { refresh(); }); });
            if (auto error = fresh->open())
                return error;
            connection = std::move(fresh);
            subscribe();
            return std::nullopt;
        }

        // On the helper.
        std::optional<CaptureError> start() {
            if (auto error = connect())
                return error;
            QByteArray from;
            AudioFormat in;
            int frames;
            {
                std::lock_guard guard(lock);
                from = source;
                in = format;
                frames = bufferFrames;
            }
            auto deliver = [this](std::span<const float> samples, AudioFormat f, double) {
                std::lock_guard calling(tapCall);
                if (tap)
                    tap(PcmBuffer(f, std::vector<float>(samples.begin(), samples.end())));
            };
            auto fresh = std::make_unique<PulseRecorder>(*connection, deliver,
                                                         [this](QString) { post([this] { refresh(); }); });
            if (auto error = fresh->open(from, in, frames, "Nolvar microphone"))
                return error;
            recorder = std::move(fresh);
            return std::nullopt;
        }

        // Server events: a new default source, or the source in use going away.
        void subscribe() {
            pa_threaded_mainloop* loop = connection->loop();
            pa_threaded_mainloop_lock(loop);
            pa_context_set_subscribe_callback(
                connection->context(),
                [](pa_context*, pa_subscription_event_type_t type, uint32_t, void* data) {
                    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
                    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
                    if (facility == PA_SUBSCRIPTION_EVENT_SERVER ||
                        (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind == PA_SUBSCRIPTION_EVENT_REMOVE)) {
                        auto* self = static_cast<Core*>(data);
                        self->post([self] { self->refresh(); });
                    }
                },
                this);
            if (pa_operation* op = pa_context_subscribe(
                    connection->context(),
                    pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE),
                    nullptr, nullptr))
                pa_operation_unref(op);
            pa_threaded_mainloop_unlock(loop);
        }

        // On the helper, after a server event: the main thread hears of it when the default source really
        // changed, or once a server that went away answers again.
        void refresh() {
            {
                std::lock_guard guard(lock);
                if (closing)
                    return;
            }
            if (connect()) {
                retryLater();
                return;
            }
            const QByteArray now = connection->devices().microphone;
            std::function<void()> handler;
            {
                std::lock_guard guard(lock);
                if (now == source && recorder)
                    return;
                handler = onChange;
            }
            if (handler)
                onMainThread([handler, alive = alive] {
                    if (*alive)
                        handler();
                });
        }

        // On the helper: tries the server again in a second, unless the input closes first.
        void retryLater() {
            if (retrying)
                return;
            retrying = true;
            post([this] {
                {
                    std::unique_lock guard(lock);
                    if (wake.wait_for(guard, std::chrono::seconds(1), [this] { return closing; }))
                        return;
                }
                retrying = false;
                refresh();
            });
        }

        // Read on the main thread only.
        const std::shared_ptr<bool> alive;
        // Held for the whole of a call to the tap, so that removing the tap waits for a buffer in it.
        std::mutex tapCall;
        // Under tapCall.
        Tap tap;
        std::mutex lock;
        std::condition_variable wake;
        // Under lock.
        QByteArray source;
        AudioFormat format;
        int bufferFrames = 4096;
        std::function<void()> onChange;
        bool closing = false;
        // On the helper only.
        std::unique_ptr<PulseConnection> connection;
        std::unique_ptr<PulseRecorder> recorder;
        bool retrying = false;
        std::unique_ptr<SerialQueue> helper = std::make_unique<SerialQueue>(QStringLiteral("seance.pulse"));
    };

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<Core> m_core;
};

} // namespace

std::unique_ptr<CaptureStream> PulseAudioBackend::makeStream(std::function<void(QString)> didStopWithError) {
    return std::make_unique<PulseCaptureStream>(std::move(didStopWithError));
}

std::unique_ptr<AudioInput> PulseAudioBackend::makeInput() {
    return std::make_unique<PulseAudioInput>();
}

} // namespace nolvar
