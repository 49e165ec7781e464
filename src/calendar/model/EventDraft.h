#pragma once

#include "client/JSON.h"
#include "client/Me.h"

#include <QList>
#include <QString>

#include <optional>

namespace nolvar {

// One choice of the editor's Calendar field: "kind|id" of a connected calendar, or empty for the app's own.
struct CalendarOption {
    QString value;
    QString label;

    friend bool operator==(const CalendarOption&, const CalendarOption&) = default;
};

size_t qHash(const CalendarOption& option, size_t seed = 0) noexcept;

// What the event editor holds while it is open: one day and two clocks (both empty for an all-day event)
// plus the texts, the space, the guests and the calendar. It builds the bodies of the add and change
// requests; the event object it came from stays the service's.
struct EventDraft {
    QString title;
    QString day;
    QString time;
    QString end;
    // Days from `day` to the end's day of a timed event that runs past midnight; 0 for any other.
    qint64 endDays = 0;
    QString location;
    QString notes;
    QString calendar;
    QString team;
    QString project;
    JSONArray guests;

    // The form's values for `event` (an empty object for a new one). `today` is the day key a new event
    // starts on.
    static EventDraft fill(const JSON& event, const JSON& calendars, const std::optional<Me>& me,
                           const QString& today);

    // "Nolvar" first, then each calendar that is on and writable, then the event's own calendar when none
    // of those is it.
    static QList<CalendarOption> calendarOptions(const JSON& event, const JSON& calendars);
    // Where a new event goes: the connections' target when it is among the options, else the app's own.
    static QString newEventCalendar(const JSON& event, const JSON& calendars);
    // The teams among the profile's workspaces, in order.
    static QList<Space> teamSpaces(const std::optional<Me>& me);

    static bool isLocked(const JSON& event);
    // Not locked, or locked and declinable.
    static bool canRemove(const JSON& event);

    // The From field: keeps the duration (at least 15 minutes); a same-day end stops at 23:59; an empty
    // start makes the event all day.
    void setStart(const QString& start);
    // The For field: another space clears the project.
    void setTeam(const QString& team);

    // Minutes from the start to the end as shown; 60 without both clocks.
    qint64 durationMinutes() const;
    // POST /api/events.
    JSON addBody() const;
    // PATCH /api/events/<id> of an event that is not locked; an all-day span and a timed event's end day
    // are kept.
    JSON changeBody(const JSON& event) const;
    // PATCH of a locked event: only the calendar when it is declinable, else nothing.
    JSON lockedBody(const JSON& event) const;

    friend bool operator==(const EventDraft&, const EventDraft&) = default;

private:
    JSON commonFields() const;
};

// Days from one day key to another (rounded half away from zero); none when either is no day.
std::optional<qint64> daysBetween(const QString& fromKey, const QString& toKey);

} // namespace nolvar
