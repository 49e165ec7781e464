#pragma once

#include <QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <optional>

namespace nolvar::test {

// How long a wait for what the user would see may take: a loaded two-core machine under the sanitizers runs
// many times slower than a quiet one, and a wait that is met returns at once.
inline constexpr int patientMs = 20000;

// Spins the event loop until the predicate holds or the limit passes; returns the predicate's last value.
template <typename Pred>
bool spinUntil(Pred pred, int limitMs = patientMs) {
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return pred();
}

// Runs the event loop until the task finishes (or the time limit passes) and returns its value.
template <typename T>
std::optional<T> await(QCoro::Task<T>&& task, int limitMs = patientMs) {
    std::optional<T> result;
    auto runner = [](QCoro::Task<T> t, std::optional<T>* out) -> QCoro::Task<> { out->emplace(co_await std::move(t)); };
    auto wrapped = runner(std::move(task), &result);
    spinUntil([&] { return result.has_value(); }, limitMs);
    return result;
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
