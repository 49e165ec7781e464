#include "client/Scheduler.h"

#include <QCoreApplication>
#include <QTimer>

#include <unordered_map>

namespace nolvar {

namespace {

class SystemScheduler final : public Scheduler {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    Handle schedule(int ms, std::function<void()> action) override {
        const Handle handle = ++m_last;
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::CoarseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, handle, timer, action = std::move(action)] {
            m_timers.erase(handle);
            timer->deleteLater();
            action();
        });
        m_timers.emplace(handle, timer);
        timer->start(ms);
        return handle;
    }

    void cancel(Handle handle) override {
        auto it = m_timers.find(handle);
        if (it == m_timers.end())
            return;
        it->second->stop();
        it->second->deleteLater();
        m_timers.erase(it);
    }

private:
    Handle m_last = 0;
    std::unordered_map<Handle, QTimer*> m_timers;
};

} // namespace

std::shared_ptr<Scheduler> Scheduler::system() {
    static std::shared_ptr<Scheduler> instance = std::make_shared<SystemScheduler>();
    return instance;
}

} // namespace nolvar
