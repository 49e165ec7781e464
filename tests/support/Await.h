#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <optional>

namespace nolvar::test {

// How long a wait for what the user would see may take: a loaded two-core machine under the sanitizers runs
// many times slower than a quiet one, and a wait that is met returns at once.
inline constexpr int patientMs = 20000;

// Sleeps between events while it lives. processEvents with a time limit returns at once when nothing is
// pending, so a loop of it spun a processor that the tests beside it needed; a turn of this one blocks until
// an event comes. The tick wakes it for what a wait reads without an event of this thread's: another thread,
// the X server, the clock.
class EventWait {
public:
    EventWait() {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.start(5);
    }
    // Blocks until an event comes and handles it.
    static void next() {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    // Handles what is pending (what the event brought with it) without waiting, as a turn of the loop.
    static void pending() { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }
    void turn() const {
        next();
        pending();
    }

private:
    QTimer m_tick;
};

// Runs the event loop until the predicate holds or the limit passes; returns the predicate's last value.
template <typename Pred> bool spinUntil(Pred pred, int limitMs = patientMs) {
    QElapsedTimer clock;
    clock.start();
    const EventWait wait;
    while (!pred() && clock.elapsed() < limitMs)
        wait.turn();
    return pred();
}

// Runs the event loop until the task finishes (or the time limit passes) and returns its value.
template <typename T> std::optional<T> await(QCoro::Task<T>&& task, int limitMs = patientMs) {
    // Shared with the task: one that outlives a wait that gave up writes where nobody reads any more, not
    // into this frame.
    const auto result = std::make_shared<std::optional<T>>();
    auto runner = [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<> {
        out->emplace(co_await std::move(t));
    };
    auto wrapped = runner(std::move(task), result);
    spinUntil([&] { return result->has_value(); }, limitMs);
    return *result;
}

// The same for a task without a value; true when it finished.
inline bool awaitVoid(QCoro::Task<>&& task, int limitMs = patientMs) {
    auto finish = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    return await(finish(std::move(task)), limitMs).value_or(false);
}

} // namespace nolvar::test
