/*
 * Keeps the first presentation time offered as the origin; one lock covers both the check and the
 * write.
 */
#include "seance/StreamClock.h"

namespace nolvar {

double StreamClock::originOr(double presentationTime) {
    std::lock_guard guard(m_lock);
    if (!m_origin)
        m_origin = presentationTime;
    return *m_origin;
}

std::optional<double> StreamClock::origin() const {
    std::lock_guard guard(m_lock);
    return m_origin;
}

} // namespace nolvar
