/*
 * Turns what the app group holds into dated widget entries in three forms: a sample placeholder, a
 * snapshot for one moment, and a timeline with a date to reload after. The functions that take a
 * kind only choose between the coming-up and the glance side and pass the call on. Nothing is kept
 * between calls, and the current time comes in as `now`. A timeline reads its data before it
 * builds its entries, so later entries show that same reading at a later date.
 */
#include "widgets/model/WidgetTimelines.h"

#include "client/GlanceStore.h"
#include "client/UpcomingMeetingsStore.h"
#include "client/WidgetKind.h"
#include "widgets/model/GlanceWording.h"

#include <algorithm>

namespace nolvar {

namespace {

// Both in seconds. The horizon is a whole multiple of the step, 24 of them, so the last regular
// entry falls exactly on it.
constexpr qint64 comingUpStep = 300;
constexpr qint64 comingUpHorizon = 7200;
constexpr qint64 glanceStep = 300;
constexpr qint64 glanceHorizon = 3600;

// Keeps the order it is given. The comparison is strict: a meeting that ends exactly at `date` is
// left out, so an entry dated at a meeting's end already shows the list without it.
QList<UpcomingMeeting> notOverAt(const QList<UpcomingMeeting>& meetings, const QDateTime& date) {
    QList<UpcomingMeeting> kept;
    for (const UpcomingMeeting& meeting : meetings) {
        if (meeting.end > date)
            kept.append(meeting);
    }
    return kept;
}

bool hasPending(const Glance& glance) {
    return std::any_of(glance.entries.cbegin(), glance.entries.cend(),
                       [](const GlanceEntry& entry) { return entry.state == QLatin1String("pending"); });
}

} // namespace

QDateTime entryDate(const WidgetEntry& entry) {
    return std::visit([](const auto& value) { return value.date; }, entry);
}

QList<UpcomingMeeting> loadUpcomingMeetings(const QDateTime& now, const AppGroup& group) {
    QList<UpcomingMeeting> meetings = notOverAt(readUpcomingMeetings(group), now);
    // Meetings with the same start keep their stored order, so the one shown first does not change
    // from one reading to the next.
    std::stable_sort(meetings.begin(), meetings.end(),
                     [](const UpcomingMeeting& a, const UpcomingMeeting& b) { return a.start < b.start; });
    return meetings;
}

bool watchingCalendars(const AppGroup& group) {
    const std::optional<QStringList> calendars = readUpcomingCalendars(group);
    // False both when no list of calendars is stored and when the stored list is empty.
    return calendars && !calendars->isEmpty();
}

ComingUpEntry comingUpPlaceholder(const QDateTime& now) {
    return {now, {sampleMeeting(now)}, true};
}

ComingUpEntry comingUpSnapshot(const QDateTime& now, bool preview, const AppGroup& group) {
    QList<UpcomingMeeting> meetings = loadUpcomingMeetings(now, group);
    // The sample stands in only for a preview with nothing to show; outside a preview an empty
    // list is returned as it is.
    if (preview && meetings.isEmpty())
        return comingUpPlaceholder(now);
    return {now, std::move(meetings), watchingCalendars(group)};
}

WidgetTimeline comingUpTimeline(const QDateTime& now, const AppGroup& group) {
    const QList<UpcomingMeeting> meetings = loadUpcomingMeetings(now, group);
    const bool watching = watchingCalendars(group);
    const QDateTime horizon = now.addSecs(comingUpHorizon);
    QList<QDateTime> dates;
    // Both ends are included: k runs from 0 to 24, giving 25 dates, the first of them `now`. This
    // is what keeps the timeline from being empty when there are no meetings.
    for (qint64 k = 0; k * comingUpStep <= comingUpHorizon; ++k)
        dates.append(now.addSecs(k * comingUpStep));
    for (const UpcomingMeeting& meeting : meetings) {
        // The bounds are strict because `now` and the horizon are already among the dates. With
        // `now` at 10:00 and a meeting from 10:07 to 10:40, 10:07 is a new date, while 10:40
        // repeats a regular one and is dropped below.
        if (now < meeting.start && meeting.start < horizon)
            dates.append(meeting.start);
        if (now < meeting.end && meeting.end < horizon)
            dates.append(meeting.end);
    }
    // std::unique removes only neighbouring equals, so the sort has to come first; it also gives
    // the entries their ascending order.
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    WidgetTimeline timeline;
    for (const QDateTime& date : dates)
        timeline.entries.append(ComingUpEntry{date, notOverAt(meetings, date), watching});
    timeline.reloadAfter = horizon;
    return timeline;
}

GlanceEntryPoint glancePlaceholder(const QDateTime& now) {
    return {now, sampleGlance(now), true};
}

GlanceEntryPoint glanceSnapshot(const QDateTime& now, bool preview, const AppGroup& group) {
    // One reading for the glance and its flag, so they always belong together.
    const std::optional<JSONObject> contents = group.read();
    const Glance glance = contents ? glanceIn(*contents) : Glance();
    if (preview && glance.isEmpty())
        return glancePlaceholder(now);
    // Without a reading the entry counts as signed out, and glanceSignedIn is not called.
    return {now, glance, contents && glanceSignedIn(*contents)};
}

WidgetTimeline glanceTimeline(const QDateTime& now, const AppGroup& group) {
    // Preview is off, so the sample glance cannot get into a timeline.
    const GlanceEntryPoint first = glanceSnapshot(now, false, group);
    // With nothing pending the loop runs once, at offset 0. Otherwise it runs from 0 to 3600 in
    // steps of 300 and repeats the same glance, only the date moving on.
    const qint64 last = hasPending(first.glance) ? glanceHorizon : 0;
    WidgetTimeline timeline;
    for (qint64 offset = 0; offset <= last; offset += glanceStep)
        timeline.entries.append(GlanceEntryPoint{now.addSecs(offset), first.glance, first.signedIn});
    timeline.reloadAfter = now.addSecs(glanceHorizon);
    return timeline;
}

WidgetEntry placeholderFor(const QString& kind, const QDateTime& now) {
    if (kind == QLatin1String(WidgetKind::comingUp))
        return comingUpPlaceholder(now);
    return glancePlaceholder(now);
}

WidgetEntry snapshotFor(const QString& kind, const QDateTime& now, bool preview, const AppGroup& group) {
    if (kind == QLatin1String(WidgetKind::comingUp))
        return comingUpSnapshot(now, preview, group);
    return glanceSnapshot(now, preview, group);
}

WidgetTimeline timelineFor(const QString& kind, const QDateTime& now, const AppGroup& group) {
    if (kind == QLatin1String(WidgetKind::comingUp))
        return comingUpTimeline(now, group);
    return glanceTimeline(now, group);
}

} // namespace nolvar
