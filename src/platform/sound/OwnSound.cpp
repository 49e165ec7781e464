#include "platform/sound/OwnSound.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace nolvar {

double OwnSound::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

OwnSound& OwnSound::shared() {
    static OwnSound sound;
    return sound;
}

void OwnSound::playing(double from, double until) {
    if (!(until > from))
        return;
    std::lock_guard guard(m_lock);
    std::erase_if(m_spans, [&](const auto& span) { return span.second < until - keepSeconds; });
    if (!m_spans.empty() && from <= m_spans.back().second + marginSeconds) {
        m_spans.back().first = std::min(m_spans.back().first, from);
        m_spans.back().second = std::max(m_spans.back().second, until);
        return;
    }
    m_spans.emplace_back(from, until);
}

void OwnSound::silence(std::span<float> samples, AudioFormat format, double arrival) const {
    if (!format.isValid() || samples.empty())
        return;
    const auto channels = size_t(format.channels);
    const auto frames = samples.size() / channels;
    const double first = arrival - double(frames) / format.sampleRate;
    std::lock_guard guard(m_lock);
    for (const auto& [from, until] : m_spans) {
        const double start = from - marginSeconds;
        const double end = until + marginSeconds;
        if (end <= first || start >= arrival)
            continue;
        // Every frame the stretch touches.
        const auto frame = [&](double position) { return size_t(std::clamp(position, 0.0, double(frames))); };
        const size_t begin = frame(std::floor((start - first) * format.sampleRate));
        const size_t stop = frame(std::ceil((end - first) * format.sampleRate));
        std::fill(samples.begin() + std::ptrdiff_t(begin * channels),
                  samples.begin() + std::ptrdiff_t(stop * channels), 0.0f);
    }
}

} // namespace nolvar
