#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>

namespace nolvar {

// Awaits the next emission of a signal of `sender`, or the time given when one is: `co_await` gives whether
// the signal came. QCoro's own signal awaiter answers through a queued call that reads the awaiter itself, so
// a second emission in the same turn runs after the wait has ended and its awaiter is freed. Here every
// queued call shares a flag with the wait, and one that comes after it ended does nothing.
template <typename T, typename Signal> class NextEmission {
public:
    NextEmission(T* sender, Signal signal, std::chrono::milliseconds timeout = std::chrono::milliseconds(-1))
        : m_sender(sender), m_signal(signal), m_timeout(timeout) {}

    bool await_ready() const noexcept { return !m_sender; }

    void await_suspend(std::coroutine_handle<> waiting) {
        const std::shared_ptr<State> state = m_state;
        const auto finish = [state, waiting](bool emitted) {
            if (state->over)
                return;
            state->over = true;
            state->emitted = emitted;
            QObject::disconnect(state->connection);
            waiting.resume();
        };
        state->connection = QObject::connect(
            m_sender.data(), m_signal, m_sender.data(), [finish](auto&&...) { finish(true); },
            Qt::QueuedConnection);
        if (m_timeout.count() >= 0)
            QTimer::singleShot(m_timeout, m_sender.data(), [finish] { finish(false); });
    }

    bool await_resume() const noexcept { return m_state->emitted; }

private:
    struct State {
        bool over = false;
        bool emitted = false;
        QMetaObject::Connection connection;
    };
    QPointer<T> m_sender;
    Signal m_signal;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace nolvar
