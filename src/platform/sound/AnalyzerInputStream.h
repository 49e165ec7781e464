#pragma once

#include "platform/sound/PcmBuffer.h"

#include <deque>
#include <functional>
#include <mutex>

namespace nolvar {

// The audio a speech analyzer reads: producers yield buffers from any thread, the analyzer takes them in
// order. The buffer is unbounded, so a yield never blocks and never drops; only a finished stream drops.
class AnalyzerInputStream {
public:
    // False (and the buffer dropped) once the stream is finished.
    bool yield(PcmBuffer buffer);
    // The end of the input: the analyzer sees it after the buffers already yielded.
    void finish();

    // The consumer's wake-up, called on the producer's thread after each yield and after finish.
    void setOnInput(std::function<void()> onInput);
    // Everything yielded so far, in order; finished tells whether the end was reached.
    std::deque<PcmBuffer> takeAll(bool* finished);
    // Frames yielded and not yet taken.
    qsizetype pendingFrames() const;

private:
    mutable std::mutex m_lock;
    std::deque<PcmBuffer> m_buffers;
    qsizetype m_pendingFrames = 0;
    bool m_finished = false;
    std::function<void()> m_onInput;
};

} // namespace nolvar
