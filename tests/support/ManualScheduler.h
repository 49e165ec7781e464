/*
 * Keeps a simulated time and a map of pending callbacks by handle. Time passes only inside
 * advance(), which runs what falls due on the caller's own stack.
 */
#pragma once

#include "client/Scheduler.h"

#include <QTimeZone>

#include <map>

namespace nolvar::test {

// A clock that only moves when told to; due actions run in order of their due time.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(9, 30), QTimeZone::utc()))
        : m_now(start) {}

    QDateTime now() const override { return m_now; }

    Handle schedule(int ms, std::function<void()> action) override {
        const Handle h = ++m_last;
        m_pending.emplace(h, Pending{m_now.addMSecs(ms), std::move(action)});
        return h;
    }

    void cancel(Handle handle) override { m_pending.erase(handle); }

    void advance(int ms) {
        const QDateTime target = m_now.addMSecs(ms);
        // The search starts afresh each round, since an action may schedule or cancel others. On
        // equal due times the strict < keeps the lowest handle, so the one scheduled first runs
        // first.
        for (;;) {
            auto next = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
                if (it->second.due <= target && (next == m_pending.end() || it->second.due < next->second.due))
                    next = it;
            if (next == m_pending.end())
                break;
            // An action sees its own due time in now(): in advance(100), one due at 30 that
            // schedules 50 more gets that run at 80.
            m_now = next->second.due;
            auto action = std::move(next->second.action);
            m_pending.erase(next);
            action();
        }
        m_now = target;
    }

    size_t pendingCount() const { return m_pending.size(); }

private:
    struct Pending {
        QDateTime due;
        std::function<void()> action;
    };
    QDateTime m_now;
    Handle m_last = 0;
    std::map<Handle, Pending> m_pending;
};

} // namespace nolvar::test
