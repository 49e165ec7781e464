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

    // Real time and QTimer.
    static std::shared_ptr<Scheduler> system();
};

} // namespace nolvar
