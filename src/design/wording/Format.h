#pragma once

#include <QDateTime>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

// The wording of days, clock times, durations, ages, counts, weekday sets and greetings, and the reading
// of typed times. Days travel as day keys ("%04d-%02d-%02d") and times as clock texts ("%02d:%02d").
// Dates and numbers are worded in British English and read in the C locale, whatever the user's locale.
// Functions that depend on the clock or the user's time zone take them as arguments, defaulting to the
// current moment and the system's zone.
namespace nolvar {

// The day key of the day on which `instant` falls in `zone`.
QString dayKey(const QDateTime& instant, const QTimeZone& zone);
// The key of the user's day at `now` in the system's zone.
QString todayKey(const QDateTime& now = QDateTime::currentDateTimeUtc());
// Milliseconds from `now` to the next midnight in the system's zone.
qint64 msToMidnight(const QDateTime& now);
// 12:00 UTC of the key's day (the first ten characters are read, so a full timestamp reads as its day).
std::optional<QDateTime> dateFromDayKey(const QString& text);
// The key moved by whole days; the text itself when it is no day key.
QString shiftDayKey(const QString& key, qint64 days);

// "Today", "Yesterday", "Tomorrow", a weekday for two to six days ago, else "Monday 5 January" (with the
// year when it differs from today's). The key itself when either key is no day key.
QString dayLabel(const QString& key, const QString& today);
// "Today", "Yesterday", "Tomorrow", else "Mon 5 Jan" (with the year when it differs from today's).
QString shortDayLabel(const QString& key, const QString& today);
// "5 Jan"; the text itself when it is no day key.
QString dayMonthText(const QString& key);
// "5 Jan" of the instant in `zone`.
QString dayMonthTextOfDate(const QDateTime& instant, const QTimeZone& zone = QTimeZone::systemTimeZone());

// The clock text of `instant` in `zone`.
QString clockText(const QDateTime& instant, const QTimeZone& zone = QTimeZone::systemTimeZone());
// The "HH:mm" written after the first "T" of an ISO 8601 text, as written; empty when there is none.
QString clockFromISO(const QString& iso);
// The clock text of `instant` in the zone named `zoneId`; empty when no zone has that name.
QString zoneClockText(const QString& zoneId, const QDateTime& instant);
// A typed time as a clock text; an empty text for a blank entry; none when the entry is not a time.
std::optional<QString> parseTypedTime(const QString& typed);
// Minutes since midnight of a clock text (no range check); 0 when it is not two numbers.
qint64 minutesFromClock(const QString& clock);

// "45 min", "1 h", "1 h 30".
QString durationText(qint64 minutes);
// "just now", "5 min ago", "3 h ago", "1 day ago", "6 days ago", then "5 Jan"; empty without an instant.
QString agoText(const std::optional<QDateTime>& instant,
                const QDateTime& now = QDateTime::currentDateTimeUtc(),
                const QTimeZone& zone = QTimeZone::systemTimeZone());
// "999", "1.2K", "1.5M", "2B": at most one fraction digit, rounded half to even.
QString compactCount(double value);
// A set of weekday numbers (0 Sunday … 6 Saturday, comma-separated) in words; French when `language` is
// exactly "fr", else English.
QString weekdaysText(const QString& set, const QString& language);

// Every line a greeting may be drawn from at `now`, with "{n}" where the first name goes.
QStringList greetingPool(bool firstVisit, const QDateTime& now,
                         const QTimeZone& zone = QTimeZone::systemTimeZone());
// A pool line with the first name of `name` filled in (or left out when there is none).
QString fillGreeting(const QString& line, const QString& name);
// One greeting line for `name`, drawn at random from the pool.
QString greeting(const QString& name, bool firstVisit, const QDateTime& now,
                 const QTimeZone& zone = QTimeZone::systemTimeZone(), QRandomGenerator* random = nullptr);

// A workspace handle made from a display name: ASCII letters and digits, "-" between runs, at most 32.
QString makeHandle(const QString& name);

} // namespace nolvar
