#pragma once

#include "platform/sound/PcmBuffer.h"
#include "platform/sound/SampleBuffer.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace nolvar {

class SerialQueue;

// Why the sound server would not capture: refused marks a refusal to let this app record.
struct CaptureError {
    bool refused = false;
    QString description;

    friend bool operator==(const CaptureError&, const CaptureError&) = default;
};

// The two sounds a call capture delivers.
enum class CaptureOutput { microphone, audio };

// Call capture: the microphone and this computer's own sound, timed on one clock.
class CaptureStream {
public:
    using Handler = std::function<void(const SampleBuffer&)>;

    virtual ~CaptureStream() = default;
    // Buffers of the output go to the handler on the queue's thread, in order.
    virtual std::optional<CaptureError> addOutput(CaptureOutput output, Handler handler,
                                                  SerialQueue& queue) = 0;
    virtual QCoro::Task<std::optional<CaptureError>> startCapture() = 0;
    virtual QCoro::Task<> stopCapture() = 0;
};

// The microphone input's own format (a sample rate of 0 when there is no usable input), or why the sound
// server gave none.
using InputFormat = std::variant<AudioFormat, CaptureError>;

// Room capture: the microphone input, read through a tap.
class AudioInput {
public:
    using Tap = std::function<void(const PcmBuffer&)>;

    // Releasing an input never waits on the sound server.
    virtual ~AudioInput() = default;
    virtual QCoro::Task<InputFormat> inputFormat() = 0;
    // Buffers of about the given length, in the given format, go to the tap on the input's own thread.
    virtual void installTap(int bufferFrames, AudioFormat format, Tap tap) = 0;
    // Returns once no buffer is in the tap any more, and none follows: what the tap reaches may go then. It
    // waits for the tap alone, never for the sound server.
    virtual void removeTap() = 0;
    virtual QCoro::Task<std::optional<CaptureError>> start() = 0;
    // Stops reading.
    virtual QCoro::Task<> stop() = 0;
    // Told on the main thread when the input device changes.
    virtual void setOnConfigurationChange(std::function<void()> handler) = 0;
};

// Where capture comes from: the sound server, or files for tests.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // didStopWithError takes the description of a stream that stopped by itself, from any thread.
    virtual std::unique_ptr<CaptureStream> makeStream(std::function<void(QString)> didStopWithError) = 0;
    virtual std::unique_ptr<AudioInput> makeInput() = 0;
};

} // namespace nolvar
