#pragma once

#include "client/AppGroup.h"
#include "client/UpcomingMeeting.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace nolvar {

// The coming meetings in the app group: "upcoming.meetings" holds a JSON array of meetings in the watcher's
// order, "upcoming.calendars" the identifiers of the watched calendars, sorted ascending.

// Stores both keys when either differs from what is stored (the meetings compared by their encoded bytes).
// True when it stored them; false when nothing changed or nothing could be stored. When true, the caller asks
// for a reload of the Coming up widget.
bool writeUpcomingMeetings(const QList<UpcomingMeeting>& meetings, const QSet<QString>& calendars,
                           const AppGroup& group = AppGroup());

// The stored meetings in stored order; empty when there are none or one of them cannot be read.
QList<UpcomingMeeting> readUpcomingMeetings(const AppGroup& group = AppGroup());
// The stored calendar identifiers; none when the key is missing or does not hold a list of strings.
std::optional<QStringList> readUpcomingCalendars(const AppGroup& group = AppGroup());

} // namespace nolvar
