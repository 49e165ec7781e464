#pragma once

#include "platform/AudioFormat.h"

#include <memory>
#include <span>

namespace nolvar {

// Where chimes are heard: a playback stream of the sound server. Used on the chime player's own thread
// only; every call may wait on the server.
class ChimeOutput {
public:
    virtual ~ChimeOutput() = default;
    // Starts the stream; false when the server will not play.
    virtual bool open(AudioFormat format) = 0;
    virtual bool isOpen() const = 0;
    // Drops what the stream still had to play.
    virtual void drop() = 0;
    // Queues interleaved frames; false when the stream broke (it is closed then).
    virtual bool write(std::span<const float> samples) = 0;
    virtual void close() = 0;

    // A playback stream on the default sink of the sound server.
    static std::unique_ptr<ChimeOutput> pulse();
};

} // namespace nolvar
