#pragma once

#include "client/Scheduler.h"
#include "platform/NotificationRequest.h"
#include "platform/NotificationSink.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <memory>

namespace nolvar {

// The app's own notification centre: pending requests fire at their time on the scheduler while the app
// runs and are shown through the sink; activations of the notifications it showed come back as activated().
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    NotificationCenter(std::shared_ptr<Scheduler> scheduler, NotificationSink* sink,
                       QObject* parent = nullptr);
    ~NotificationCenter() override;

    // The app's centre, on the desktop's notification service and the system clock.
    static NotificationCenter& shared();

    // Granted when notifications can be shown; asked every time, answered by the sink.
    QCoro::Task<bool> requestAuthorization();

    // Replaces a pending request with the same identifier. A request whose time has passed is dropped.
    void add(NotificationRequest request);
    // Adds the request once authorisation is granted, unless its identifier was removed or scheduled again
    // meanwhile: the latest schedule of an identifier wins.
    QCoro::Task<> addWhenAuthorized(NotificationRequest request);
    // Identifiers with an add still waiting for authorisation.
    qsizetype waitingCount() const { return m_waiting.size(); }

    QList<NotificationRequest> pendingRequests() const;
    void removePending(const QStringList& identifiers);
    void removePendingWithPrefix(const QString& prefix);
    // Closes shown notifications of this process.
    void removeDelivered(const QStringList& identifiers);
    void removeDeliveredWithPrefix(const QString& prefix);

    void setCategories(const QList<NotificationCategory>& categories);
    QList<NotificationCategory> categories() const { return m_categories; }

    std::shared_ptr<Scheduler> scheduler() const { return m_scheduler; }

signals:
    // A notification of this process or one of its actions was chosen: the action's identifier ("default"
    // for the body) and the request's user info.
    void activated(const QString& action, const QVariantMap& userInfo);

private:
    struct Pending {
        NotificationRequest request;
        Scheduler::Handle timer = 0;
    };
    struct Shown {
        QString identifier;
        QVariantMap userInfo;
    };

    void fire(const QString& identifier);
    QCoro::Task<> present(NotificationRequest request);
    void forget(const QString& identifier);

    std::shared_ptr<Scheduler> m_scheduler;
    QPointer<NotificationSink> m_sink;
    QMap<QString, Pending> m_pending;
    QHash<quint32, Shown> m_shown;
    // The adds waiting for authorisation, by identifier: how many wait and the ticket of the one that may
    // still add (0 once a removal or a direct add overtook them all). Gone when none waits.
    struct Waiting {
        quint64 ticket = 0;
        int count = 0;
    };
    QHash<QString, Waiting> m_waiting;
    quint64 m_tickets = 0;
    QList<NotificationCategory> m_categories;
};

} // namespace nolvar
