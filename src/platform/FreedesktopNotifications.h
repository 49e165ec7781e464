#pragma once

#include "platform/NotificationSink.h"

#include <QDBusConnection>
#include <QSet>

namespace nolvar {

// Notifications through org.freedesktop.Notifications on the session bus. Signals are taken only from the
// current owner of that name, and only for notifications this process showed through that owner; when the
// owner changes, the notifications shown so far count as closed.
class FreedesktopNotifications : public NotificationSink {
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QObject* parent = nullptr,
                                      QDBusConnection bus = QDBusConnection::sessionBus());

    static constexpr char service[] = "org.freedesktop.Notifications";
    static constexpr char path[] = "/org/freedesktop/Notifications";

    QCoro::Task<bool> available() override;
    QCoro::Task<quint32> show(NotificationRequest request, QList<NotificationAction> actions) override;
    void close(quint32 id) override;

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QSet<quint32> m_mine;
};

} // namespace nolvar
