/*
 * Connects an audio backend to the receivers of the transcript channels, either by a stream with
 * an output per channel or by a tap on the microphone input. A start that fails returns the
 * failure and stores no capture, so stop() then has nothing to end. The callbacks hold plain
 * pointers to the receivers, so a channel must stay until its stream has stopped or its tap is
 * removed. The room variant also shares a flag with its callbacks and waiting coroutines, which
 * tells them whether the object still exists.
 */
#include "seance/CaptureSources.h"

#include "platform/sound/CaptureStream.h"
#include "platform/sound/SerialQueue.h"
#include "seance/StreamClock.h"
#include "seance/StreamWatcher.h"
#include "seance/TranscriptChannel.h"

#include <QPointer>

namespace nolvar {

// The error domain separates a refusal from other sound failures; the description passes through
// unchanged.
SeanceFailure captureFailure(bool refused, const QString& description) {
    return PlatformError{refused ? captureErrorDomain : QStringLiteral("nolvar.sound"), description};
}

namespace {
SeanceFailure failureOf(const CaptureError& error) {
    return captureFailure(error.refused, error.description);
}
} // namespace

CallCapture::CallCapture(std::shared_ptr<AudioBackend> backend, std::function<void(QString)> onStop)
    : m_backend(std::move(backend)), m_onStop(std::move(onStop)) {}

CallCapture::~CallCapture() = default;

QCoro::Task<std::optional<SeanceFailure>> CallCapture::start(SeanceChannel* me, SeanceChannel* them) {
    auto* mic = dynamic_cast<TranscriptChannel*>(me);
    auto* system = dynamic_cast<TranscriptChannel*>(them);
    // A missing "me" is allowed and its output is left out, but one of another type is a failure.
    // "Them" is simply left out in both cases.
    if (me && !mic)
        co_return SeanceError::noAudioFormat();
    auto watcher = std::make_shared<StreamWatcher>(m_onStop);
    std::unique_ptr<CaptureStream> stream =
        m_backend->makeStream([watcher](QString description) { watcher->didStopWithError(description); });

    // One origin for both receivers, so that their seconds lie on one timeline.
    auto clock = std::make_shared<StreamClock>();
    // The clock is set before the outputs are added and the capture starts, so the first buffer
    // already finds it.
    for (TranscriptChannel* channel : {mic, system})
        if (channel)
            channel->receiver().setClock(clock);
    const std::pair<TranscriptChannel*, CaptureOutput> outputs[] = {{mic, CaptureOutput::microphone},
                                                                    {system, CaptureOutput::audio}};
    for (const auto& [channel, kind] : outputs) {
        if (!channel)
            continue;
        AudioReceiver* receiver = &channel->receiver();
        auto added = stream->addOutput(
            kind, [receiver](const SampleBuffer& buffer) { receiver->didOutputSampleBuffer(buffer); },
            channel->queue());
        if (added)
            co_return failureOf(*added);
    }
    if (auto failed = co_await stream->startCapture())
        co_return failureOf(*failed);
    // Stored only once the capture runs; on the failures above the local stream is destroyed on
    // return.
    m_stream = std::move(stream);
    co_return std::nullopt;
}

QCoro::Task<> CallCapture::stop() {
    // Moving the stream out first empties the member, so a second stop() during the wait finds
    // nothing, while the local pointer keeps the stream until it has stopped.
    if (std::unique_ptr<CaptureStream> stream = std::move(m_stream))
        co_await stream->stopCapture();
}

RoomCapture::RoomCapture(std::shared_ptr<AudioBackend> backend) : m_backend(std::move(backend)) {}

RoomCapture::~RoomCapture() {
    *m_alive = false;
    // At quit nothing stops the capture first, and the channel that owns the receiver goes right after; the
    // input closes later, off this thread.
    release();
}

QCoro::Task<std::optional<SeanceFailure>> RoomCapture::start(SeanceChannel* me, SeanceChannel*) {
    auto* mic = dynamic_cast<TranscriptChannel*>(me);
    if (!mic)
        co_return SeanceError::noAudioFormat();
    std::shared_ptr<AudioInput> input = m_backend->makeInput();
    const std::shared_ptr<bool> alive = m_alive;
    const InputFormat found = co_await input->inputFormat();
    // The flag is read through the local copy, since after a wait this object and its members may
    // be gone.
    if (!*alive)
        co_return std::nullopt;
    // A server that refuses or cannot be reached says so, as it does for a call.
    if (const auto* error = std::get_if<CaptureError>(&found))
        co_return failureOf(*error);
    const AudioFormat format = std::get<AudioFormat>(found);
    if (!(format.sampleRate > 0))
        co_return SeanceError::noAudioFormat();
    AudioReceiver* receiver = &mic->receiver();
    input->installTap(tapFrames, format,
                      [receiver](const PcmBuffer& buffer) { receiver->takeTapBuffer(buffer); });
    if (auto failed = co_await input->start())
        co_return failureOf(*failed);
    // The object went while the input was starting. The tap is removed first, because the channel
    // behind the receiver may go too; the stop is begun without waiting for it.
    if (!*alive) {
        input->removeTap();
        auto stopping = input->stop();
        (void)stopping;
        co_return std::nullopt;
    }
    m_input = input;
    m_me = mic;
    // Set last, when m_input and m_me hold what restart() reads.
    input->setOnConfigurationChange([this, alive] {
        if (*alive)
            restart();
    });
    co_return std::nullopt;
}

QCoro::Task<> RoomCapture::restart() {
    const std::shared_ptr<AudioInput> input = m_input;
    auto* mic = dynamic_cast<TranscriptChannel*>(m_me);
    if (!input || !mic)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    input->removeTap();
    co_await input->stop();
    const InputFormat found = co_await input->inputFormat();
    // Stopped meanwhile, or no usable input left: the input stays stopped.
    const auto* format = std::get_if<AudioFormat>(&found);
    // The flag is tested first, as m_input may be read only while the object exists. A different
    // m_input means that stop() ran during the waits.
    if (!*alive || m_input != input || !format || !(format->sampleRate > 0))
        co_return;
    AudioReceiver* receiver = &mic->receiver();
    input->installTap(tapFrames, *format,
                      [receiver](const PcmBuffer& buffer) { receiver->takeTapBuffer(buffer); });
    co_await input->start();
}

std::shared_ptr<AudioInput> RoomCapture::release() {
    m_me = nullptr;
    // The member is emptied at once, so a restart() still waiting sees the change and does not put
    // the tap back.
    std::shared_ptr<AudioInput> input = std::exchange(m_input, nullptr);
    if (input) {
        input->setOnConfigurationChange({});
        input->removeTap();
    }
    return input;
}

QCoro::Task<> RoomCapture::stop() {
    if (const std::shared_ptr<AudioInput> input = release())
        co_await input->stop();
}

} // namespace nolvar
