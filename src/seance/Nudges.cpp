/*
 * Schedules two reminders about a séance, one that it is still listening and one that it has not
 * been sent, and holds the switches that allow them. Both go through scheduleNudge, which checks
 * the switch and counts the delay from the scheduler's clock.
 */
#include "seance/Nudges.h"

#include "client/Settings.h"
#include "platform/NotificationCenter.h"

namespace nolvar {

const Setting<bool>& notifySetting(NotifyKind kind) {
    switch (kind) {
    case NotifyKind::reminders:
        return settings::notifyReminders;
    case NotifyKind::stillListening:
        return settings::notifyStillListening;
    case NotifyKind::toSend:
        break;
    }
    return settings::notifyToSend;
}

QString nudgeIdentifier(NotifyKind kind) {
    switch (kind) {
    case NotifyKind::reminders:
        return {};
    case NotifyKind::stillListening:
        return QStringLiteral("nudge.listening");
    case NotifyKind::toSend:
        break;
    }
    return QStringLiteral("nudge.tosend");
}

bool notifyEnabled(NotifyKind kind) {
    return notifySetting(kind).read();
}

void setNotifyEnabled(bool on, NotifyKind kind, NotificationCenter& centre) {
    notifySetting(kind).write(on);
    // Reminders have no nudge identifier, so there is nothing to withdraw for them here.
    if (!on && kind != NotifyKind::reminders)
        centre.removePending({nudgeIdentifier(kind)});
}

void setNotifyEnabled(bool on, NotifyKind kind) {
    setNotifyEnabled(on, kind, NotificationCenter::shared());
}

void scheduleNudge(const QString& title, const QString& body, NotifyKind kind, double delaySeconds,
                   NotificationCenter& centre) {
    if (kind == NotifyKind::reminders || !notifyEnabled(kind))
        return;
    NotificationRequest request;
    request.identifier = nudgeIdentifier(kind);
    // A blank title gives way to the fixed one; any other is shown untrimmed.
    request.content.title = title.trimmed().isEmpty() ? QStringLiteral("Séance") : title;
    request.content.body = body;
    request.content.userInfo.insert(QStringLiteral("nudge"), true);
    request.fireAt = centre.scheduler()->now().addMSecs(qint64(delaySeconds * 1000));
    centre.addWhenAuthorized(std::move(request));
}

void nudgeStillListening(std::optional<QDateTime> meetingEnd, const QString& title,
                         NotificationCenter& centre) {
    const QDateTime now = centre.scheduler()->now();
    const QDateTime due = meetingEnd ? meetingEnd->addSecs(600) : now.addSecs(5400);
    // A meeting that ends in 15 minutes gives 900 + 600 = 1500 s. One that ended 20 minutes ago
    // gives -600 s, which is raised to 60.
    const double delay = std::max(60.0, double(now.msecsTo(due)) / 1000.0);
    scheduleNudge(title, QStringLiteral("Still listening."), NotifyKind::stillListening, delay, centre);
}

void nudgeNotSent(const QString& title, NotificationCenter& centre) {
    scheduleNudge(title, QStringLiteral("Not sent yet."), NotifyKind::toSend, 1800, centre);
}

} // namespace nolvar
