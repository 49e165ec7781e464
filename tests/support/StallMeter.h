#pragma once

#include "support/Await.h"

#include <QElapsedTimer>

#include <algorithm>
#include <ctime>

namespace nolvar::test {

// How long the window froze: the longest stretch of work the main thread did in one turn of the event loop,
// in processor time. Time on the clock would also count the waits for a processor that a loaded test
// machine adds, and the same work would freeze the window longer there only because the machine is busy.
struct StallMeter {
    qint64 longestMs = 0;

    // Runs the event loop until the predicate holds (at most `limitMs` on the clock), keeping the longest
    // turn.
    template <typename Pred> bool spinUntil(Pred pred, int limitMs) {
        QElapsedTimer total;
        total.start();
        const EventWait wait;
        while (!pred() && total.elapsed() < limitMs)
            for (void (*step)() : {&EventWait::next, &EventWait::pending}) {
                const qint64 start = threadMs();
                step();
                longestMs = std::max(longestMs, threadMs() - start);
            }
        return pred();
    }
    // One piece of work done straight on the main thread, as an event handler would.
    template <typename Work> void measure(Work work) {
        const qint64 start = threadMs();
        work();
        longestMs = std::max(longestMs, threadMs() - start);
    }

    // The processor time this thread has used, in milliseconds.
    static qint64 threadMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }
};

} // namespace nolvar::test
