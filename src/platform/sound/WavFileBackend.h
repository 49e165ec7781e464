#pragma once

#include "platform/sound/CaptureStream.h"

#include <QString>

#include <optional>

namespace nolvar {

// Capture from WAVE files in place of the sound server: the microphone file feeds the microphone (and the
// room input), the audio file this computer's sound. Buffers are timed as if recorded live.
class WavFileBackend : public AudioBackend {
public:
    struct Options {
        QString microphone;
        QString audio;
        // Where each file begins on the stream's clock, in seconds.
        double microphoneStart = 0;
        double audioStart = 0;
        // Frames per buffer, in the file's rate.
        int bufferFrames = 4800;
        // 1 plays the files in real time, 4 four times faster; 0 as fast as they can be read.
        double pace = 0;
    };

    explicit WavFileBackend(Options options) : m_options(std::move(options)) {}

    std::unique_ptr<CaptureStream> makeStream(std::function<void(QString)> didStopWithError) override;
    std::unique_ptr<AudioInput> makeInput() override;

private:
    Options m_options;
};

} // namespace nolvar
