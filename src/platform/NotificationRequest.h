#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace nolvar {

// What a notification shows and carries back when it is activated.
struct NotificationContent {
    QString title;
    QString body;
    // The desktop's default notification sound.
    bool sound = true;
    QString categoryIdentifier;
    QVariantMap userInfo;
    friend bool operator==(const NotificationContent&, const NotificationContent&) = default;
};

// One request of the notification centre: shown once at fireAt, while the app runs.
struct NotificationRequest {
    QString identifier;
    NotificationContent content;
    QDateTime fireAt;
    friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

struct NotificationAction {
    QString identifier;
    QString title;
    friend bool operator==(const NotificationAction&, const NotificationAction&) = default;
};

// A kind of notification and the actions its notifications offer.
struct NotificationCategory {
    QString identifier;
    QList<NotificationAction> actions;
    friend bool operator==(const NotificationCategory&, const NotificationCategory&) = default;
};

// The calendar trigger's firing moment: the start of the local minute that holds `at` (seconds dropped).
QDateTime minuteOf(const QDateTime& at);

} // namespace nolvar
