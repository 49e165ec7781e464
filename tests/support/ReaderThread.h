#pragma once

#include "support/AccessibilityBus.h"
#include "support/Await.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace nolvar::test {

// A screen reader's thread: it runs a listener with the bus and the application while the test's thread
// answers the bus. The listener calls listening() once the application sends to it and returns once
// stopping() holds. A reader keeps it as its last member, so the thread ends before what the listener uses.
class ReaderThread {
public:
    using Listen = std::function<QString(AccessibilityBus&, const AtspiNode&)>;

    ReaderThread() = default;
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;
    // A test that ends early leaves no thread running.
    ~ReaderThread() { finish(); }

    // Starts `listen` on a thread of its own; empty once it listens, else why it does not (and it stops).
    QString start(Listen listen) {
        m_thread = std::thread([this, listen = std::move(listen)] {
            const QString error =
                AccessibilityBus::withApplication(QCoreApplication::applicationName(), listen);
            std::lock_guard guard(m_lock);
            m_failure = error;
            m_done = true;
        });
        const bool started = spinUntil([&] { return m_listening || m_done; }, 120000);
        if (started && m_listening)
            return {};
        finish();
        std::lock_guard guard(m_lock);
        return started ? m_failure : QStringLiteral("the reader did not start listening in time");
    }
    // Stops it; empty when it went well, else what went wrong.
    QString finish() {
        if (m_thread.joinable()) {
            m_stop = true;
            spinUntil([&] { return m_done.load(); }, 60000);
            m_thread.join();
        }
        return failure();
    }
    QString failure() {
        std::lock_guard guard(m_lock);
        return m_failure;
    }

    // For the listener.
    void listening() { m_listening = true; }
    bool stopping() const { return m_stop; }

private:
    std::thread m_thread;
    std::atomic<bool> m_listening = false;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_done = false;
    std::mutex m_lock;
    QString m_failure;
};

// Runs `work` with the bus and the application on a thread of its own while this one answers the bus; what
// it gives, or why it could not run.
inline QString onBus(const ReaderThread::Listen& work, int limitMs = 180000) {
    std::atomic<bool> done = false;
    QString result;
    std::thread thread([&] {
        result = AccessibilityBus::withApplication(QCoreApplication::applicationName(), work);
        done = true;
    });
    const bool finished = spinUntil([&] { return done.load(); }, limitMs);
    thread.join();
    return finished ? result : QStringLiteral("the bus was not read in time");
}

// What a reader heard, in order, written by its thread and read by the test's.
template <typename T> class HeardLog {
public:
    void append(T item) {
        std::lock_guard guard(m_lock);
        m_items.append(std::move(item));
    }
    QList<T> all() {
        std::lock_guard guard(m_lock);
        return m_items;
    }
    // How much was heard so far, to look only at what comes after.
    qsizetype mark() {
        std::lock_guard guard(m_lock);
        return m_items.size();
    }
    // Waits until something `test` takes is heard after the first `from`.
    bool hearsAfter(qsizetype from, const std::function<bool(const T&)>& test, int limitMs = patientMs) {
        return spinUntil(
            [&] {
                const QList<T> items = all();
                return std::any_of(items.begin() + std::min(from, items.size()), items.end(), test);
            },
            limitMs);
    }

private:
    std::mutex m_lock;
    QList<T> m_items;
};

} // namespace nolvar::test
