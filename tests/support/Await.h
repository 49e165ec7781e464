#pragma once

#include <QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <optional>

namespace nolvar::test {

// Runs the event loop until the task finishes (or the time limit passes) and returns its value.
template <typename T>
std::optional<T> await(QCoro::Task<T>&& task, int limitMs = 10000) {
    std::optional<T> result;
    bool done = false;
    auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<> {
        result.emplace(co_await std::move(t));
        done = true;
    };
    auto wrapped = runner(std::move(task));
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return result;
}

inline bool awaitVoid(QCoro::Task<>&& task, int limitMs = 10000) {
    bool done = false;
    auto runner = [&](QCoro::Task<> t) -> QCoro::Task<> {
        co_await std::move(t);
        done = true;
    };
    auto wrapped = runner(std::move(task));
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done;
}

// Spins the event loop until the predicate holds or the limit passes; returns the predicate's last value.
template <typename Pred>
bool spinUntil(Pred pred, int limitMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return pred();
}

} // namespace nolvar::test
