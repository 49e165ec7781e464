#pragma once

#include "seance/SeanceAudio.h"

#include <functional>
#include <memory>

namespace nolvar {

class AudioBackend;
class AudioInput;
class CaptureStream;

// Call capture: one stream delivers the microphone to "Me" and this computer's sound to "Them", both timed
// from one shared origin, each on its channel's queue.
class CallCapture : public SeanceCapture {
public:
    // onStop takes the sentence for a stream that stopped by itself, from any thread.
    CallCapture(std::shared_ptr<AudioBackend> backend, std::function<void(QString)> onStop);
    ~CallCapture() override;

    QCoro::Task<std::optional<SeanceFailure>> start(SeanceChannel* me, SeanceChannel* them) override;
    QCoro::Task<> stop() override;

private:
    std::shared_ptr<AudioBackend> m_backend;
    std::function<void(QString)> m_onStop;
    std::unique_ptr<CaptureStream> m_stream;
};

// Room capture: the microphone alone, through a tap on the input, feeding "Me". When the input device
// changes while it runs, the tap is put back in the new device's format.
class RoomCapture : public SeanceCapture {
public:
    static constexpr int tapFrames = 4096;

    explicit RoomCapture(std::shared_ptr<AudioBackend> backend);
    ~RoomCapture() override;

    QCoro::Task<std::optional<SeanceFailure>> start(SeanceChannel* me, SeanceChannel* them) override;
    QCoro::Task<> stop() override;
    // After a change of input device: the tap again, in the new format; nothing when no input is usable.
    QCoro::Task<> restart();

private:
    // Lets go of the running input, if any: no device change restarts it, and once this returns no buffer
    // reaches the channel, which may go. The input still records until it is stopped or released.
    std::shared_ptr<AudioInput> release();

    std::shared_ptr<AudioBackend> m_backend;
    std::shared_ptr<AudioInput> m_input;
    SeanceChannel* m_me = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The failure of a capture error: a refusal by the sound server, or its own description.
SeanceFailure captureFailure(bool refused, const QString& description);

} // namespace nolvar
