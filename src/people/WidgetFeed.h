#pragma once

#include "client/API.h"
#include "client/AppGroup.h"
#include "client/Glance.h"
#include "client/Scheduler.h"
#include "people/TaskRow.h"
#include "session/WidgetFeedPort.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

namespace nolvar {

// Keeps the app group's glance (open tasks, newest Brain entries, recent chats) up to date while signed in,
// and asks the widgets to reload the kinds that changed. A refresh runs at once when the feed starts and
// again 600 s after each refresh ends; the task list and the recent chats publish fresher parts in between.
//
// Nothing it started writes after a stop: each write first checks that no stop came since the work began
// (a generation) and that a device token is still stored, so a sign-out during a refresh or a publish leaves
// only the signed-out glance behind.
class WidgetFeed : public QObject, public WidgetFeedPort {
    Q_OBJECT
public:
    static constexpr int intervalMs = 600 * 1000;

    explicit WidgetFeed(std::shared_ptr<Scheduler> clock = Scheduler::system(), AppGroup group = AppGroup(),
                        QObject* parent = nullptr);
    ~WidgetFeed() override;

    bool isRunning() const { return m_running; }
    const AppGroup& group() const { return m_group; }
    // Refreshes that reached their write, for tests.
    int refreshCount() const { return m_refreshes; }

    void startWidgetFeed(AppModel* model) override;
    void stopWidgetFeed() override;
    void publishGlanceChats(const QList<ChatSummary>& chats) override;
    void publishGlanceTasks(const QList<GlanceTask>& tasks) override;

signals:
    // After each write, with the kinds it reloaded (possibly none).
    void written(const QStringList& kinds);

private:
    QCoro::Task<> refresh(quint64 generation);
    QCoro::Task<> publish(quint64 epoch, std::optional<QList<GlanceTask>> tasks,
                          std::optional<QList<ChatSummary>> chats);
    // Whether a device token is stored now.
    static QCoro::Task<bool> tokenStored();
    void write(const Glance& glance, bool signedIn);
    void scheduleNext(quint64 generation);

    std::shared_ptr<Scheduler> m_clock;
    AppGroup m_group;
    CallScope m_scope;
    QPointer<AppModel> m_model;
    bool m_running = false;
    // Bumped by every start and stop: a refresh of an older generation ends without writing.
    quint64 m_generation = 0;
    // Bumped by every stop: a publish begun before it ends without writing.
    quint64 m_epoch = 0;
    std::optional<Scheduler::Handle> m_next;
    int m_refreshes = 0;
};

} // namespace nolvar
