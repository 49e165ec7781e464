/*
 * Splits an event list into runs that share a day key, and hashes such runs.
 */
#include "calendar/model/CalendarDay.h"

#include "calendar/model/EventReading.h"

namespace nolvar {

QList<CalendarDay> CalendarDay::group(const JSONArray& events) {
    QList<CalendarDay> days;
    for (const JSON& event : events) {
        const QString key = eventDayKey(event);
        if (!days.isEmpty() && days.last().day == key)
            days.last().items.push_back(event);
        else
            days.append(CalendarDay{key, {event}});
    }
    return days;
}

// Chains the seed through the day and each item, so the order of items affects the hash.
size_t qHash(const CalendarDay& day, size_t seed) noexcept {
    seed = qHash(day.day, seed);
    for (const JSON& event : day.items)
        seed = qHash(event, seed);
    return seed;
}

} // namespace nolvar
