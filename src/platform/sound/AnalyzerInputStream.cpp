#include "platform/sound/AnalyzerInputStream.h"

namespace nolvar {

bool AnalyzerInputStream::yield(PcmBuffer buffer) {
    std::function<void()> wake;
    {
        std::lock_guard guard(m_lock);
        if (m_finished)
            return false;
        m_pendingFrames += buffer.frameLength();
        m_buffers.push_back(std::move(buffer));
        wake = m_onInput;
    }
    if (wake)
        wake();
    return true;
}

void AnalyzerInputStream::finish() {
    std::function<void()> wake;
    {
        std::lock_guard guard(m_lock);
        if (m_finished)
            return;
        m_finished = true;
        wake = m_onInput;
    }
    if (wake)
        wake();
}

void AnalyzerInputStream::setOnInput(std::function<void()> onInput) {
    std::lock_guard guard(m_lock);
    m_onInput = std::move(onInput);
}

std::deque<PcmBuffer> AnalyzerInputStream::takeAll(bool* finished) {
    std::lock_guard guard(m_lock);
    std::deque<PcmBuffer> taken;
    taken.swap(m_buffers);
    m_pendingFrames = 0;
    if (finished)
        *finished = m_finished;
    return taken;
}

qsizetype AnalyzerInputStream::pendingFrames() const {
    std::lock_guard guard(m_lock);
    return m_pendingFrames;
}

} // namespace nolvar
