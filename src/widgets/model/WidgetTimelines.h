#pragma once

#include "client/AppGroup.h"
#include "client/Glance.h"
#include "client/UpcomingMeeting.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <variant>

// What each widget shows and when: the providers of the Coming up widget and of the three glance widgets.
// Every call reads the app group afresh and fails quietly: a group that is missing, unreadable or holds
// something else reads as no meetings, an empty glance and signed out.
namespace nolvar {

struct ComingUpEntry {
    QDateTime date;
    // The meetings not over at `date`, by start; the first is the next meeting.
    QList<UpcomingMeeting> meetings;
    // At least one calendar is watched.
    bool watching = false;

    friend bool operator==(const ComingUpEntry&, const ComingUpEntry&) = default;
};

struct GlanceEntryPoint {
    QDateTime date;
    Glance glance;
    bool signedIn = false;

    friend bool operator==(const GlanceEntryPoint&, const GlanceEntryPoint&) = default;
};

using WidgetEntry = std::variant<ComingUpEntry, GlanceEntryPoint>;
QDateTime entryDate(const WidgetEntry& entry);

struct WidgetTimeline {
    // Ascending dates; never empty.
    QList<WidgetEntry> entries;
    // When to ask for a new timeline.
    QDateTime reloadAfter;
};

// The stored meetings whose end is after `now`, by start (a stable sort); empty when none can be read.
QList<UpcomingMeeting> loadUpcomingMeetings(const QDateTime& now, const AppGroup& group);
// At least one calendar is stored as watched.
bool watchingCalendars(const AppGroup& group);

ComingUpEntry comingUpPlaceholder(const QDateTime& now);
ComingUpEntry comingUpSnapshot(const QDateTime& now, bool preview, const AppGroup& group);
// An entry every 300 s for two hours, and at each start and end of a meeting within them.
WidgetTimeline comingUpTimeline(const QDateTime& now, const AppGroup& group);

GlanceEntryPoint glancePlaceholder(const QDateTime& now);
GlanceEntryPoint glanceSnapshot(const QDateTime& now, bool preview, const AppGroup& group);
// One entry, or thirteen 300 s apart while a summary is pending; a new timeline after an hour.
WidgetTimeline glanceTimeline(const QDateTime& now, const AppGroup& group);

// The same three for any kind; an unknown kind gets the glance's.
WidgetEntry placeholderFor(const QString& kind, const QDateTime& now);
WidgetEntry snapshotFor(const QString& kind, const QDateTime& now, bool preview, const AppGroup& group);
WidgetTimeline timelineFor(const QString& kind, const QDateTime& now, const AppGroup& group);

} // namespace nolvar
