#pragma once

#include <mutex>
#include <optional>

namespace nolvar {

// The time origin shared by the two channels of one capture stream: the presentation time of the first
// buffer either of them receives. Written once.
class StreamClock {
public:
    // The origin; when there is none yet, the given time becomes it.
    double originOr(double presentationTime);
    std::optional<double> origin() const;

private:
    mutable std::mutex m_lock;
    std::optional<double> m_origin;
};

} // namespace nolvar
