#pragma once

#include "platform/NotificationSink.h"

namespace nolvar::test {

// Shows nothing: records what it was asked to show and can play the user's click.
class FakeNotificationSink : public NotificationSink {
public:
    QCoro::Task<bool> available() override { co_return authorised; }
    QCoro::Task<quint32> show(NotificationRequest request, QList<NotificationAction> actions) override {
        shown.append({request, actions});
        co_return quint32(shown.size());
    }
    void close(quint32 id) override { closedIds.append(id); }
    void click(quint32 id, const QString& action) { emit actionInvoked(id, action); }

    bool authorised = true;
    QList<std::pair<NotificationRequest, QList<NotificationAction>>> shown;
    QList<quint32> closedIds;
};

} // namespace nolvar::test
