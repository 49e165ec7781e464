/*
 * Runs queued functions one after another on one thread: async adds at the back of a locked deque
 * and wakes the thread, run takes from the front, and the destructor sets an ending flag that run
 * obeys only once the deque is empty.
 */
#include "platform/sound/SerialQueue.h"

#include <QThread>

namespace nolvar {

class SerialQueue::Worker : public QThread {
public:
    explicit Worker(SerialQueue* queue) : m_queue(queue) {}

protected:
    void run() override { m_queue->run(); }

private:
    SerialQueue* m_queue;
};

SerialQueue::SerialQueue(QString label)
    : m_label(std::move(label)), m_thread(std::make_unique<Worker>(this)) {
    m_thread->setObjectName(m_label);
    m_thread->start();
}

SerialQueue::~SerialQueue() {
    {
        // Set under the lock, so the thread cannot check the flag, miss the notify and then sleep
        // for good.
        std::lock_guard guard(m_lock);
        m_ending = true;
    }
    m_wake.notify_all();
    m_thread->wait();
}

QThread* SerialQueue::thread() const {
    return m_thread.get();
}

bool SerialQueue::isCurrent() const {
    return QThread::currentThread() == m_thread.get();
}

qsizetype SerialQueue::pending() const {
    std::lock_guard guard(m_lock);
    return qsizetype(m_work.size());
}

void SerialQueue::async(std::function<void()> work) {
    {
        std::lock_guard guard(m_lock);
        m_work.push_back(std::move(work));
    }
    m_wake.notify_one();
}

void SerialQueue::run() {
    while (true) {
        std::function<void()> work;
        {
            std::unique_lock guard(m_lock);
            m_wake.wait(guard, [this] { return m_ending || !m_work.empty(); });
            if (m_work.empty())
                return;
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        // Called without the lock, so the work may itself call async or pending.
        work();
    }
}

} // namespace nolvar
