/*
 * Turns an event into the values of an editing form and those values back into request bodies.
 * fill reads the event and chooses calendar and team, setStart and setTeam keep dependent fields
 * in step, and the body methods write the result out. An add sends a start and a duration, while a
 * change sends a start and an end. An empty `time` means all day. `time`, `end` and `endDays`
 * describe one span together, so changing one alone changes the event's length.
 */
#include "calendar/model/EventDraft.h"

#include "calendar/model/EventReading.h"
#include "calendar/model/GuestRules.h"
#include "client/Reading.h"
#include "design/wording/Format.h"

#include <QHash>

#include <cmath>

namespace nolvar {

namespace {

constexpr qint64 dayMinutes = 24 * 60;

// Expects minutes within one day, 0 to 1439: 75 gives 01:15 and 1439 gives 23:59.
QString clockOf(qint64 minutes) {
    return QString::asprintf("%02d:%02d", int(minutes / 60), int(minutes % 60));
}

} // namespace

size_t qHash(const CalendarOption& option, size_t seed) noexcept {
    return qHashMulti(seed, option.value, option.label);
}

std::optional<qint64> daysBetween(const QString& fromKey, const QString& toKey) {
    const auto from = dateFromDayKey(fromKey.left(10));
    const auto to = dateFromDayKey(toKey.left(10));
    if (!from || !to)
        return std::nullopt;
    // Rounding absorbs a difference that is an hour off whole days: 82800 seconds are 0.96 days
    // and count as 1.
    return qint64(std::round(double(from->secsTo(*to)) / 86400.0));
}

QList<Space> EventDraft::teamSpaces(const std::optional<Me>& me) {
    QList<Space> teams;
    if (!me)
        return teams;
    for (const Space& space : me->workspaces)
        if (space.kind == QLatin1String("team"))
            teams.append(space);
    return teams;
}

bool EventDraft::isLocked(const JSON& event) {
    return readFlag(event["locked"]);
}

bool EventDraft::canRemove(const JSON& event) {
    return !isLocked(event) || readFlag(event["declinable"]);
}

QList<CalendarOption> EventDraft::calendarOptions(const JSON& event, const JSON& calendars) {
    struct Candidate {
        QString value;
        QString name;
        QString service;
    };
    // Collected in full before any label is made, since a calendar of the same name may come later
    // in the list. Two called Work, from services A and B, become "Work (A)" and "Work (B)"; a
    // name held once stays bare.
    QList<Candidate> candidates;
    if (calendars.isObject()) {
        for (const JSON& connection : readList(calendars["connections"])) {
            if (!connection.isObject())
                continue;
            for (const JSON& calendar : readList(connection["calendars"])) {
                if (!calendar.isObject() || !readFlag(calendar["on"]) || !readFlag(calendar["writable"]))
                    continue;
                candidates.append({readText(connection["kind"]) + QLatin1Char('|') + readText(calendar["id"]),
                                   readText(calendar["name"]), readText(connection["label"])});
            }
        }
    }
    QList<CalendarOption> options{{QString(), QStringLiteral("Nolvar")}};
    for (const Candidate& candidate : candidates) {
        const auto sameName = std::count_if(candidates.begin(), candidates.end(),
                                            [&](const Candidate& c) { return c.name == candidate.name; });
        options.append({candidate.value, sameName > 1 ? candidate.name + QStringLiteral(" (") +
                                                            candidate.service + QLatin1Char(')')
                                                      : candidate.name});
    }
    const QString own = readText(event["calendar"]);
    const bool listed = std::any_of(options.begin(), options.end(),
                                    [&](const CalendarOption& option) { return option.value == own; });
    // Keeps the event's present calendar selectable even when it is switched off or not writable,
    // labelled with the event's source.
    if (!own.isEmpty() && !listed) {
        const QString source = readText(event["source"]);
        options.append({own, source.isEmpty() ? QStringLiteral("Calendar") : source});
    }
    return options;
}

QString EventDraft::newEventCalendar(const JSON& event, const JSON& calendars) {
    const QString target = calendars.isObject() ? readText(calendars["target"]) : QString();
    const auto options = calendarOptions(event, calendars);
    // An empty target matches the first option, whose value is empty, so it needs no case of its
    // own.
    const bool known = std::any_of(options.begin(), options.end(),
                                   [&](const CalendarOption& option) { return option.value == target; });
    return known ? target : QString();
}

EventDraft EventDraft::fill(const JSON& event, const JSON& calendars, const std::optional<Me>& me,
                            const QString& today) {
    EventDraft draft;
    draft.title = readText(event["title"]);
    const QString startAt = readText(event["start_at"]);
    const QString endAt = readText(event["end_at"]);
    // The first ten characters of a stamp such as yyyy-mm-ddThh:mm are its day key.
    draft.day = (startAt.isEmpty() ? today : startAt).left(10);
    draft.time = clockFromISO(startAt);
    draft.end = clockFromISO(endAt);
    // A timed event that ends on a later day than it starts keeps that day; the form shows one day only.
    if (!draft.time.isEmpty() && !draft.end.isEmpty())
        draft.endDays = std::max<qint64>(0, daysBetween(startAt, endAt).value_or(0));
    draft.location = readText(event["location"]);
    draft.notes = readText(event["notes"]);
    if (!isNewEvent(event)) {
        draft.calendar = readText(event["calendar"]);
        draft.team = readText(event["team_id"]);
    } else {
        draft.calendar = newEventCalendar(event, calendars);
        // A new event starts in the current workspace when that is a team, else in none.
        draft.team = me && me->workspace.kind == QLatin1String("team") ? me->workspace.id : QString();
    }
    draft.project = readText(event["project"]);
    draft.guests = eventGuests(event);
    return draft;
}

// The duration is measured before `time` is overwritten. For 09:00 to 10:30 it is 90, so a start
// of 14:00 moves the end to 15:30. Without both clocks it is 60, which gives an all-day event an
// hour when it gets a start.
void EventDraft::setStart(const QString& start) {
    qint64 duration = 60;
    if (!time.isEmpty() && !end.isEmpty())
        duration =
            std::max<qint64>(15, endDays * dayMinutes + minutesFromClock(end) - minutesFromClock(time));
    time = start;
    if (start.isEmpty()) {
        end.clear();
        endDays = 0;
        return;
    }
    const qint64 total = minutesFromClock(start) + duration;
    if (endDays == 0) {
        // A same-day event never spills into the next day: 90 minutes from 23:00 would be minute
        // 1470, is held at 1439 and ends at 23:59. The shortened length is what the next call
        // measures.
        end = clockOf(std::min<qint64>(total, dayMinutes - 1));
        return;
    }
    // An event past midnight keeps its length across the night.
    endDays = total / dayMinutes;
    // For 22:00 to 02:00 the length is 1440 + 120 - 1320 = 240. A start of 23:00 gives minute
    // 1620, so one day on at 03:00; a start of 10:00 gives 840, so `endDays` drops to 0 and the
    // end is 14:00.
    end = clockOf(total % dayMinutes);
}

void EventDraft::setTeam(const QString& chosen) {
    if (chosen != team)
        project.clear();
    team = chosen;
}

qint64 EventDraft::durationMinutes() const {
    if (time.isEmpty() || end.isEmpty())
        return 60;
    // The end sent is the end shown; a clock at or before the start still makes a minute-long event.
    return std::max<qint64>(1, endDays * dayMinutes + minutesFromClock(end) - minutesFromClock(time));
}

// Empty values are set as well, so a field cleared in the form reaches the service as empty
// instead of being left out.
JSON EventDraft::commonFields() const {
    JSON body = JSON(JSON::Object{});
    body.set(QStringLiteral("calendar"), calendar);
    body.set(QStringLiteral("location"), location);
    body.set(QStringLiteral("notes"), notes);
    body.set(QStringLiteral("team"), team);
    body.set(QStringLiteral("project"), project);
    body.set(QStringLiteral("guests"), JSON(guests));
    return body;
}

JSON EventDraft::addBody() const {
    JSON body = commonFields();
    body.set(QStringLiteral("title"), title);
    body.set(QStringLiteral("start_date"), day);
    body.set(QStringLiteral("start_time"), time);
    // An all-day event sends 60 here, beside an empty start_time.
    body.set(QStringLiteral("duration_min"), JSON(durationMinutes()));
    return body;
}

JSON EventDraft::changeBody(const JSON& event) const {
    qint64 span = 0;
    const QString startAt = readText(event["start_at"]);
    const QString endAt = readText(event["end_at"]);
    // The form shows a single day, so the length of an all-day event is taken from the event
    // itself. One from the 1st to the 3rd has a span of 2; moved to the 10th, it ends on the 12th.
    // A timed event made all day keeps span 0 and ends on its start day.
    if (readFlag(event["all_day"]) && startAt < endAt && dateFromDayKey(endAt.left(10))) {
        const auto start = dateFromDayKey(startAt.left(10));
        const QDateTime from = start ? *start : QDateTime::currentDateTimeUtc();
        span = qint64(std::round(double(from.secsTo(*dateFromDayKey(endAt.left(10)))) / 86400.0));
    }
    JSON body = commonFields();
    body.set(QStringLiteral("title"), title);
    if (time.isEmpty()) {
        body.set(QStringLiteral("start_at"), day);
        body.set(QStringLiteral("end_at"), shiftDayKey(day, span));
    } else {
        body.set(QStringLiteral("start_at"), day + QLatin1Char('T') + time);
        // An event without an end clock ends when it starts. Otherwise `endDays` moves the end's
        // day: the 10th with `endDays` 1 and an end of 02:00 gives the 11th at 02:00.
        body.set(QStringLiteral("end_at"), (end.isEmpty() ? day : shiftDayKey(day, endDays)) +
                                               QLatin1Char('T') + (end.isEmpty() ? time : end));
    }
    return body;
}

JSON EventDraft::lockedBody(const JSON& event) const {
    JSON body = JSON(JSON::Object{});
    // For a locked event canRemove comes down to the declinable flag; without it the body stays an
    // empty object.
    if (canRemove(event))
        body.set(QStringLiteral("calendar"), calendar);
    return body;
}

} // namespace nolvar
