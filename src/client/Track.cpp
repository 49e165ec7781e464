/*
 * Collects events in memory while consent is "yes" and posts them in batches. A full batch, a
 * timer, the app turning inactive or quitting, or a direct flush() leads to flushNow(), which
 * sends one slice from the front of the queue. One pending handle stands for the timed flush, and
 * a count of posts under way lets the quit wait for them. None of this state is locked.
 */
#include "client/Track.h"

#include "client/API.h"
#include "client/AppInfo.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace nolvar {

Track::Track() : m_scheduler(Scheduler::system()) {}

Track& Track::shared() {
    // Created once and never deleted. The first use may come from another thread, so the object is
    // moved to the application's.
    static Track* instance = [] {
        auto* t = new Track;
        if (QCoreApplication::instance())
            t->moveToThread(QCoreApplication::instance()->thread());
        return t;
    }();
    return *instance;
}

void Track::event(const QString& name, const JSONObject& props) {
    shared().queueEvent(name, props);
}
void Track::screen(const QString& path) {
    shared().queueScreen(path);
}
void Track::flush() {
    shared().flushNow();
}
void Track::setConsent(const QString& consent) {
    shared().changeConsent(consent);
}

void Track::setScheduler(std::shared_ptr<Scheduler> scheduler) {
    // A handle means something only to the scheduler that issued it, so the wait is cancelled
    // before the swap. Queued events stay.
    if (m_pending)
        m_scheduler->cancel(*m_pending);
    m_pending.reset();
    m_scheduler = std::move(scheduler);
}

void Track::reset() {
    if (m_pending)
        m_scheduler->cancel(*m_pending);
    m_pending.reset();
    m_queue.clear();
    m_consent.clear();
    m_lastScreen.clear();
}

void Track::queueEvent(const QString& name, const JSONObject& props) {
    if (m_consent != QLatin1String("yes"))
        return;
    if (!m_observersInstalled)
        installObservers();
    m_queue.push_back(Event{name, props, m_scheduler->now().toUTC().toString(Qt::ISODateWithMs)});
    if (qsizetype(m_queue.size()) >= batchSize) {
        flushNow();
        return;
    }
    // The first event starts the delay and later ones join it, so a steady flow cannot keep
    // pushing the flush back.
    if (m_pending)
        return;
    startTimedFlush(batchDelayMs);
}

void Track::queueScreen(const QString& path) {
    // Only consecutive repeats are dropped: the paths a, a, b, a queue a, b, a.
    if (m_consent != QLatin1String("yes") || path == m_lastScreen)
        return;
    m_lastScreen = path;
    queueEvent(QStringLiteral("screen"), JSONObject{{QStringLiteral("path"), path}});
}

void Track::flushNow() {
    if (m_pending) {
        m_scheduler->cancel(*m_pending);
        m_pending.reset();
    }
    if (m_queue.empty())
        return;
    // Events past maxPerRequest stay queued in their order for the follow-up flush.
    const size_t n = std::min(m_queue.size(), size_t(maxPerRequest));
    JSONArray events;
    events.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const Event& e = m_queue[i];
        events.push_back(JSON::object({{QStringLiteral("name"), e.name},
                                       {QStringLiteral("props"), JSON(e.props)},
                                       {QStringLiteral("at"), e.at}}));
    }
    m_queue.erase(m_queue.begin(), m_queue.begin() + qsizetype(n));
    const JSON body = JSON::object({{QStringLiteral("events"), JSON(std::move(events))},
                                    {QStringLiteral("surface"), QStringLiteral("mac")},
                                    {QStringLiteral("version"), appShortVersion()}});
    // Fire and forget: a failed batch is dropped and never reported. The count lets the quit wait for it.
    ++m_sending;
    // The lambda captures nothing: it is a temporary, gone before the coroutine resumes, while
    // parameters are kept in the coroutine's own frame.
    [](JSON b, QPointer<Track> self) -> QCoro::Task<> {
        const API api;
        const QString path = QStringLiteral("/api/analytics");
        co_await api.post(path, std::move(b));
        if (self && --self->m_sending == 0)
            emit self->allSent();
    }(body, QPointer<Track>(this));
    if (!m_queue.empty())
        startTimedFlush(followUpDelayMs);
}

void Track::changeConsent(const QString& consent) {
    m_consent = consent;
    if (consent == QLatin1String("yes"))
        return;
    // A timed flush may still be pending; it will find the queue empty and send nothing.
    m_queue.clear();
    m_lastScreen.clear();
}

void Track::startTimedFlush(int ms) {
    if (m_pending)
        m_scheduler->cancel(*m_pending);
    m_pending = m_scheduler->schedule(ms, [this] {
        // The handle is spent once the action runs, so it is cleared before flushNow() could
        // cancel it.
        m_pending.reset();
        flushNow();
    });
}

void Track::installObservers() {
    m_observersInstalled = true;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationInactive)
                flushNow();
        });
    }
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Track::flushAtQuit);
}

void Track::flushAtQuit() {
    flushNow();
    // What is left after 50 goes too, at once: there is no later.
    while (!m_queue.empty())
        flushNow();
    // Tested before waiting, since allSent is emitted only when the count falls to zero and would
    // not come again.
    if (m_sending == 0)
        return;
    // A local loop keeps replies arriving during the quit; it ends at allSent or after quitWaitMs,
    // whichever comes first.
    QEventLoop wait;
    QTimer::singleShot(quitWaitMs, &wait, &QEventLoop::quit);
    connect(this, &Track::allSent, &wait, &QEventLoop::quit);
    wait.exec();
}

} // namespace nolvar

#include "moc_Track.cpp"
