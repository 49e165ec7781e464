#pragma once

#include "client/JSON.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// How the calendar reads an event object of the service, key by key. Events stay the service's JSON
// objects; nothing here turns them into records.
namespace nolvar {

// One fact of an event's second line: an icon of the set and its text.
struct EventFact {
    QString icon;
    QString text;

    friend bool operator==(const EventFact&, const EventFact&) = default;
};

size_t qHash(const EventFact& fact, size_t seed = 0) noexcept;

// The event's day key: the first ten characters of "start_at"; empty when the event is no object.
QString eventDayKey(const JSON& event);
// "All day", "09:30 to 10:15", "09:30", or empty for a date-only start. Clocks are read as written.
QString eventTimeText(const JSON& event);
// "from" when present, then every guest's name, in order (an unnamed guest counts as an empty name).
QStringList eventPeople(const JSON& event);
// "Ann, Bob, Cyd +2": the first three names and the count of the others.
QString peopleText(const QStringList& people);
// "for", "location" and the people, each only when present.
QList<EventFact> eventFacts(const JSON& event);
// The calendar the event comes from; "Nolvar" for the app's own.
QString eventSourceName(const JSON& event);
// An event without a non-empty "id" is a new one.
bool isNewEvent(const JSON& event);

// "#0af", "#00aaff" or "#00aaffcc" (white space around is ignored) as an opaque colour; none for anything
// else, names included.
std::optional<QColor> colorFromHex(const QString& text);

} // namespace nolvar
