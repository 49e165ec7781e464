#pragma once

#include <QCoreApplication>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace nolvar {

// A value that arrives once, and the one coroutine that waits for it. Shared by the waiter and by whoever
// sets it, so the waiter resumes safely whichever of them is gone first. The waiter always resumes from the
// event loop, after the setter has returned.
template <typename T> class Latch : public std::enable_shared_from_this<Latch<T>> {
public:
    static std::shared_ptr<Latch> make() { return std::shared_ptr<Latch>(new Latch); }

    // The first value counts and later ones are dropped; returns whether this one counted.
    bool set(T value) {
        if (m_value)
            return false;
        m_value = std::move(value);
        if (m_waiter)
            resumeLater();
        return true;
    }

    bool isSet() const { return m_value.has_value(); }

    struct Wait {
        std::shared_ptr<Latch> latch;
        bool await_ready() const noexcept { return latch->m_value.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { latch->m_waiter = waiter; }
        T await_resume() { return *latch->m_value; }
    };
    Wait wait() { return Wait{this->shared_from_this()}; }

private:
    Latch() = default;

    void resumeLater() {
        QTimer::singleShot(0, QCoreApplication::instance(), [self = this->shared_from_this()] {
            if (auto waiter = std::exchange(self->m_waiter, {}))
                waiter.resume();
        });
    }

    std::optional<T> m_value;
    std::coroutine_handle<> m_waiter;
};

} // namespace nolvar
