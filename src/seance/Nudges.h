#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace nolvar {

class NotificationCenter;
template <typename T> class Setting;

// The three notification switches of this computer.
enum class NotifyKind { reminders, stillListening, toSend };

// settings::notifyReminders, notifyStillListening, notifyToSend.
const Setting<bool>& notifySetting(NotifyKind kind);
// "nudge.listening" and "nudge.tosend"; empty for reminders.
QString nudgeIdentifier(NotifyKind kind);

// The stored switch; on when absent or not a Boolean.
bool notifyEnabled(NotifyKind kind);
// Stores the switch; switching a nudge off also withdraws its pending nudge.
void setNotifyEnabled(bool on, NotifyKind kind, NotificationCenter& centre);
void setNotifyEnabled(bool on, NotifyKind kind);

// One nudge, added once notifications are authorised; nothing for reminders or a switch that is off.
void scheduleNudge(const QString& title, const QString& body, NotifyKind kind, double delaySeconds,
                   NotificationCenter& centre);
// "Still listening.": 600 s after the meeting's end, else 5400 s from now; never sooner than 60 s.
void nudgeStillListening(std::optional<QDateTime> meetingEnd, const QString& title,
                         NotificationCenter& centre);
// "Not sent yet.", 1800 s from now.
void nudgeNotSent(const QString& title, NotificationCenter& centre);

} // namespace nolvar
