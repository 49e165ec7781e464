#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace nolvar {

// A thread that runs the work given to it one piece at a time, in the order given. The thread's
// objectName is the queue's label. The queue holds any amount of work: adding never blocks.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    // Runs the work already queued, then ends the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return m_label; }
    QThread* thread() const;

    // Safe from any thread.
    void async(std::function<void()> work);
    // Whether the calling thread is this queue's.
    bool isCurrent() const;
    // Work given and not yet begun.
    qsizetype pending() const;

private:
    class Worker;
    void run();

    QString m_label;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_work;
    bool m_ending = false;
    std::unique_ptr<Worker> m_thread;
};

} // namespace nolvar
