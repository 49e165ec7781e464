/*
 * Keeps the stored glance of the widgets up to date, by a timed refresh and by lists published in
 * between. A refresh reads tasks and Brain entries from the service, merges them with the model's
 * recent chats, writes the result and then schedules the next one. Two counters tell work in
 * flight that it is outdated: the generation changes on start and stop, the epoch only on stop.
 * Writing requires a stored token, except for the empty glance a stop writes.
 */
#include "people/WidgetFeed.h"

#include "client/GlanceStore.h"
#include "client/TokenStore.h"
#include "people/GlanceRules.h"
#include "session/AppModel.h"

namespace nolvar {

WidgetFeed::WidgetFeed(std::shared_ptr<Scheduler> clock, AppGroup group, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_group(std::move(group)) {}

WidgetFeed::~WidgetFeed() {
    if (m_next)
        m_clock->cancel(*m_next);
    m_scope.cancel();
}

void WidgetFeed::startWidgetFeed(AppModel* model) {
    if (m_next)
        m_clock->cancel(*m_next);
    m_next.reset();
    m_scope.cancel();
    m_model = model;
    m_running = true;
    // A refresh keeps the number it was started with. After start (1), stop (2) and start (3), one
    // still holding 1 ends at its next check.
    const quint64 generation = ++m_generation;
    refresh(generation);
}

void WidgetFeed::stopWidgetFeed() {
    if (m_next)
        m_clock->cancel(*m_next);
    m_next.reset();
    m_scope.cancel();
    m_running = false;
    ++m_generation;
    // Drops publishes still waiting for the token, which could otherwise write tasks or chats over
    // the empty glance below.
    ++m_epoch;
    write(Glance(), false);
}

void WidgetFeed::publishGlanceChats(const QList<ChatSummary>& chats) {
    publish(m_epoch, std::nullopt, chats);
}

void WidgetFeed::publishGlanceTasks(const QList<GlanceTask>& tasks) {
    publish(m_epoch, tasks, std::nullopt);
}

QCoro::Task<bool> WidgetFeed::tokenStored() {
    const std::optional<QString> token = co_await API::tokenStore().read(TokenStore::deviceTokenKey);
    // A missing token and an empty one count the same.
    co_return token && !token->isEmpty();
}

QCoro::Task<> WidgetFeed::publish(quint64 epoch, std::optional<QList<GlanceTask>> tasks,
                                  std::optional<QList<ChatSummary>> chats) {
    QPointer<WidgetFeed> self(this);
    const bool stored = co_await tokenStored();
    if (!self || epoch != m_epoch || !stored)
        co_return;
    // The glance is read after the wait and written without another, so the parts not published
    // here keep their latest stored values.
    Glance glance = readGlance(m_group);
    if (tasks)
        glance.tasks = *tasks;
    if (chats)
        glance.chats = glanceChats(*chats);
    write(glance, true);
}

QCoro::Task<> WidgetFeed::refresh(quint64 generation) {
    QPointer<WidgetFeed> self(this);
    // Checked after the waits below: the feed may be gone, stopped or started again by then.
    const auto current = [&] { return self && generation == m_generation; };

    if (!co_await tokenStored()) {
        if (current())
            stopWidgetFeed();
        co_return;
    }
    if (!current() || !m_model)
        co_return;
    // Taken before the requests, so the model is not needed again after the waits.
    const QList<ChatSummary> recents = m_model->recents();

    // Both requests go out together; the stop of the feed aborts them.
    const API api(&m_scope);
    QCoro::Task<Result<JSON>> tasksCall = api.get(QStringLiteral("/api/tasks"));
    QCoro::Task<Result<JSON>> brainCall = api.get(QStringLiteral("/api/brain"));
    const Result<JSON> tasksReply = co_await std::move(tasksCall);
    const Result<JSON> brainReply = co_await std::move(brainCall);
    if (!current())
        co_return;

    // A 401 on either request has dropped the token by now; the sign-out that follows writes the glance.
    const bool stored = co_await tokenStored();
    if (!current())
        co_return;
    if (!stored) {
        stopWidgetFeed();
        co_return;
    }

    // A request that failed leaves its part as it was stored, so the widgets keep the older tasks
    // or entries.
    Glance glance = readGlance(m_group);
    if (tasksReply)
        glance.tasks = glanceTasks(TaskRow::rows(*tasksReply));
    if (brainReply)
        glance.entries = glanceEntries(*brainReply);
    glance.chats = glanceChats(recents);
    ++m_refreshes;
    write(glance, true);
    // The next run is timed only once this one has written, so timed refreshes of one generation
    // do not overlap.
    scheduleNext(generation);
}

void WidgetFeed::scheduleNext(quint64 generation) {
    m_next = m_clock->schedule(intervalMs, [self = QPointer<WidgetFeed>(this), generation] {
        if (!self || generation != self->m_generation)
            return;
        // The timer has fired, so its handle is dropped before a later stop or start could cancel
        // it.
        self->m_next.reset();
        if (!self->m_model) {
            self->m_running = false;
            return;
        }
        self->refresh(generation);
    });
}

void WidgetFeed::write(const Glance& glance, bool signedIn) {
    const QStringList kinds = writeGlance(glance, signedIn, m_group);
    // A reload is requested only for the kinds writeGlance() returned; the signal is sent even
    // when there are none.
    if (!kinds.isEmpty())
        m_group.requestReload(kinds);
    emit written(kinds);
}

} // namespace nolvar

#include "moc_WidgetFeed.cpp"
