#pragma once

#include <QDateTime>

#include <functional>
#include <memory>

namespace nolvar {

// Time and single-shot waits behind one interface, so timed behaviour can be tested without real waits.
class Scheduler {
public:
    using Handle = quint64;
    virtual ~Scheduler() = default;
    virtual QDateTime now() const = 0;
    // Runs the action once after `ms` on the main thread; returns a handle that cancel() takes.
    virtual Handle schedule(int ms, std::function<void()> action) = 0;
    virtual void cancel(Handle handle) = 0;

    // Real time and QTimer. Timers stand still while the computer sleeps, so a wait longer than a check
    // interval follows the wall clock instead, looked at every 30 s: a reminder set before a sleep still
    // fires at its minute after the wake, not as late as the sleep was long.
    static std::shared_ptr<Scheduler> system();
    // The same with another wall clock and check interval.
    static std::shared_ptr<Scheduler> wallClock(std::function<QDateTime()> clock, int checkMs);
};

} // namespace nolvar
