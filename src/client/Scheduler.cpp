/*
 * Keeps each waiting action in a map from handle to QTimer. A wait longer than the check interval
 * also stores a due time and is re-armed in slices until the clock reaches it; a shorter one ends
 * at its first timeout. Firing and cancelling both take the entry out of the map, so an action
 * runs at most once. The map has no lock, so calls belong on one thread.
 */
#include "client/Scheduler.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <unordered_map>

namespace nolvar {

namespace {

class SystemScheduler final : public Scheduler {
public:
    SystemScheduler(std::function<QDateTime()> clock, int checkMs)
        : m_clock(std::move(clock)), m_checkMs(std::max(1, checkMs)) {}

    QDateTime now() const override { return m_clock(); }

    Handle schedule(int ms, std::function<void()> action) override {
        const Handle handle = ++m_last;
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::CoarseTimer);
        // Captures the handle rather than the entry: fire() looks it up again and does nothing
        // when cancel() has removed it.
        QObject::connect(timer, &QTimer::timeout, timer, [this, handle] { fire(handle); });
        // Short waits keep to the timer alone; a wall clock set back or forward must not change them.
        const bool followsClock = ms > m_checkMs;
        m_timers.emplace(handle,
                         Wait{timer, std::move(action), followsClock ? now().addMSecs(ms) : QDateTime()});
        // With a 30000 ms check, a wait of 70000 is armed for 30000, 30000 and about 10000; one of
        // exactly 30000 is a single timer.
        timer->start(followsClock ? m_checkMs : std::max(0, ms));
        return handle;
    }

    void cancel(Handle handle) override {
        auto it = m_timers.find(handle);
        if (it == m_timers.end())
            return;
        it->second.timer->stop();
        it->second.timer->deleteLater();
        m_timers.erase(it);
    }

private:
    struct Wait {
        QTimer* timer;
        std::function<void()> action;
        // When the wait follows the wall clock.
        QDateTime due;
    };

    void fire(Handle handle) {
        auto it = m_timers.find(handle);
        if (it == m_timers.end())
            return;
        if (it->second.due.isValid()) {
            const qint64 left = now().msecsTo(it->second.due);
            if (left > 0) {
                it->second.timer->start(int(std::min<qint64>(left, m_checkMs)));
                return;
            }
        }
        // Taken out of the map before it runs, because the action may itself call schedule() or
        // cancel() and invalidate the iterator.
        Wait wait = std::move(it->second);
        m_timers.erase(it);
        wait.timer->deleteLater();
        wait.action();
    }

    std::function<QDateTime()> m_clock;
    int m_checkMs;
    Handle m_last = 0;
    std::unordered_map<Handle, Wait> m_timers;
};

} // namespace

std::shared_ptr<Scheduler> Scheduler::system() {
    static std::shared_ptr<Scheduler> instance =
        wallClock([] { return QDateTime::currentDateTimeUtc(); }, 30000);
    return instance;
}

std::shared_ptr<Scheduler> Scheduler::wallClock(std::function<QDateTime()> clock, int checkMs) {
    return std::make_shared<SystemScheduler>(std::move(clock), checkMs);
}

} // namespace nolvar
