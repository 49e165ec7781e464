#pragma once

#include "platform/sound/CaptureStream.h"

namespace nolvar {

// Capture through the sound server (PulseAudio, or PipeWire's PulseAudio service): the default source is the
// microphone; the monitor of the default sink is this computer's own sound. Every call that waits on the
// server runs off the main thread.
class PulseAudioBackend : public AudioBackend {
public:
    // The sample rate and channel count of call capture.
    static constexpr double callRate = 48000;
    static constexpr int callChannels = 2;

    std::unique_ptr<CaptureStream> makeStream(std::function<void(QString)> didStopWithError) override;
    std::unique_ptr<AudioInput> makeInput() override;

    // What one of the sound library's error codes means for a recording, in the app's own words.
    static CaptureError captureError(int code);
};

} // namespace nolvar
