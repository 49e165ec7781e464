#pragma once

#include "platform/NotificationRequest.h"

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace nolvar {

// Where due notifications are shown: the desktop's notification service, or a fake in tests.
class NotificationSink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Whether notifications can be shown at all.
    virtual QCoro::Task<bool> available() = 0;
    // Shows one notification with its actions; the sink's own identifier of it, or 0 when it failed.
    virtual QCoro::Task<quint32> show(NotificationRequest request, QList<NotificationAction> actions) = 0;
    virtual void close(quint32 id) = 0;

signals:
    // A notification this sink showed was activated: "default" for its body, else the action's identifier.
    void actionInvoked(quint32 id, const QString& action);
    void closed(quint32 id);
};

} // namespace nolvar
