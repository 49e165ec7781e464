#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace nolvar {

// Awaits `work` run on the global thread pool: `co_await offThread([] { return parse(bytes); })`. The work
// must touch nothing the main thread uses. Its result comes back to the main thread, and the waiter resumes
// from the event loop, whatever is gone by then (a shared state, not a watcher object, carries it over).
template <typename Work> auto offThread(Work work) {
    using T = std::invoke_result_t<Work&>;
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };
    struct Awaiter {
        Work work;
        std::shared_ptr<State> state = std::make_shared<State>();

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) {
            state->waiter = waiter;
            QThreadPool::globalInstance()->start([state = state, work = std::move(work)]() mutable {
                T value = work();
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [state, value = std::move(value)]() mutable {
                        state->value = std::move(value);
                        if (auto waiter = std::exchange(state->waiter, {}))
                            waiter.resume();
                    },
                    Qt::QueuedConnection);
            });
        }
        T await_resume() { return std::move(*state->value); }
    };
    return Awaiter{std::move(work)};
}

} // namespace nolvar
