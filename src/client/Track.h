#pragma once

#include "client/JSON.h"
#include "client/Scheduler.h"

#include <QObject>

#include <memory>
#include <optional>
#include <vector>

namespace nolvar {

// Consent-gated usage analytics, sent to the service in batches: at 20 queued events, 10 s after the first
// event of a batch, when the app stops being active, when it quits and on sign-out. At most 50 events go
// in one request; the rest follow 1 s later. Nothing touches the disk.
class Track : public QObject {
    Q_OBJECT
public:
    struct Event {
        QString name;
        JSONObject props;
        QString at;
        friend bool operator==(const Event&, const Event&) = default;
    };

    static constexpr int batchSize = 20;
    static constexpr int maxPerRequest = 50;
    static constexpr int batchDelayMs = 10000;
    static constexpr int followUpDelayMs = 1000;
    // At quit, how long the last batch may hold the process so that it reaches the service.
    static constexpr int quitWaitMs = 3000;

    static Track& shared();

    static void event(const QString& name, const JSONObject& props = {});
    static void screen(const QString& path);
    static void flush();
    static void setConsent(const QString& consent);

    // For tests: the time source and waits, and a fresh state.
    void setScheduler(std::shared_ptr<Scheduler> scheduler);
    void reset();
    const std::vector<Event>& queue() const { return m_queue; }
    const QString& consent() const { return m_consent; }

signals:
    // Every batch under way has had its answer.
    void allSent();

private:
    Track();
    void queueEvent(const QString& name, const JSONObject& props);
    void queueScreen(const QString& path);
    void flushNow();
    // The flush at quit: the process would end before the request left, so it is given a bounded wait.
    void flushAtQuit();
    void changeConsent(const QString& consent);
    void startTimedFlush(int ms);
    void installObservers();

    std::shared_ptr<Scheduler> m_scheduler;
    QString m_consent;
    std::vector<Event> m_queue;
    QString m_lastScreen;
    std::optional<Scheduler::Handle> m_pending;
    bool m_observersInstalled = false;
    int m_sending = 0; // requests under way
};

} // namespace nolvar
