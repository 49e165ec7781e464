#pragma once

#include "client/JSON.h"

#include <QList>
#include <QString>

namespace nolvar {

// One group of the calendar: consecutive events of the service's list that share a day key.
struct CalendarDay {
    QString day;
    JSONArray items;

    // The groups of `events` in their order, nothing sorted: a key that differs from its predecessor's
    // starts a new group, even when an earlier group had it.
    static QList<CalendarDay> group(const JSONArray& events);

    friend bool operator==(const CalendarDay&, const CalendarDay&) = default;
};

size_t qHash(const CalendarDay& day, size_t seed = 0) noexcept;

} // namespace nolvar
