#pragma once

#include "client/Glance.h"
#include "client/UpcomingMeeting.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// The wording the widgets show: due days and entry days against the shown entry's date, a meeting's time,
// the summarizing percentage, and the sample glance of previews. Days are days of the local time zone.
namespace nolvar {

// The day of a day text: its first ten characters split at "-", empty pieces dropped, exactly three
// integers (year, month, day) forming a real day. "2024-3-7" and "2024-03-07T10:00" read; none otherwise.
std::optional<QDate> parseDay(const QString& text);

// The local day of an instant.
QDate localDay(const QDateTime& instant);

// "Late" before the day of `now`, "Today", "Tomorrow", else the abbreviated weekday and day of the month in
// the user's locale; empty when the day text cannot be read.
QString dueText(const QString& due, const QDateTime& now);
// The due day is before the day of `now`; false when it cannot be read.
bool isLate(const QString& due, const QDateTime& now);
// "Today", "Yesterday", else the abbreviated month and day of the month in the user's locale; empty when
// the day text cannot be read.
QString entryDayText(const QString& day, const QDateTime& now);

// The local day `days` away from the day of `now`, as "yyyy-MM-dd". Local like the reading, so the
// sample's "today" task reads "Today" in every time zone.
QString sampleDayKey(qint64 days, const QDateTime& now);
// The sample glance of placeholders and previews, made for `now`.
Glance sampleGlance(const QDateTime& now);
// The sample meeting of the Coming up placeholder: "Weekly sync", from twelve minutes after `now` for an
// hour. Made for each call, so a host that runs all day never shows it as past.
UpcomingMeeting sampleMeeting(const QDateTime& now);

// The whole percentage of an entry's summary while it is being written, between 0 and 99: the done steps
// of the total plus a creep of up to nine tenths of a step during the 27 s after the last report.
int summaryPercent(const GlanceEntry& entry, const QDateTime& date);

// The text shown while a meeting is about to start (less than two minutes ahead).
QString startingSoonText();
// A meeting's time against `date`: "Now, until <end>" while under way, the about-to-start text, "In m min",
// "At <start>" on the same local day, else "Tomorrow at <start>".
QString meetingTimeText(const UpcomingMeeting& meeting, const QDateTime& date);
// Under way at `date`: started at or before it and not yet ended.
bool isUnderWay(const UpcomingMeeting& meeting, const QDateTime& date);
// The clock time of an instant in the user's locale, short form, local time.
QString shortTimeText(const QDateTime& instant);

} // namespace nolvar
