/*
 * Keeps one wait pending for the next midnight and, when it ends, starts the next and emits
 * turned(); key() is worked out afresh from the clock on each call.
 */
#include "design/Today.h"

#include "design/wording/Format.h"

#include <algorithm>
#include <limits>

namespace nolvar {

Today& Today::shared() {
    static Today* today = new Today; // lives for the process, like the appearance
    return *today;
}

Today::Today() : m_clock(Scheduler::system()) {
    arm();
}

QString Today::key() const {
    return todayKey(m_clock->now());
}

void Today::setClock(std::shared_ptr<Scheduler> clock) {
    // The handle belongs to the old clock, so it is cancelled before the swap.
    if (m_midnight)
        m_clock->cancel(*m_midnight);
    m_midnight.reset();
    m_clock = std::move(clock);
    arm();
    emit turned();
}

void Today::arm() {
    const qint64 wait = msToMidnight(m_clock->now());
    m_midnight = m_clock->schedule(int(std::min<qint64>(wait, std::numeric_limits<int>::max())), [this] {
        m_midnight.reset();
        // Armed before the signal, so a slot that calls setClock() finds this wait to cancel.
        arm();
        emit turned();
    });
}

} // namespace nolvar

#include "moc_Today.cpp"
