#pragma once

#include "client/JSON.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace nolvar {

// One coming meeting handed to the Coming up widget. Coded as a JSON object with the keys "id", "uid",
// "title", "start" and "end", all required; dates as seconds since 2001-01-01 UTC.
struct UpcomingMeeting {
    // The event's identifier in the calendar store.
    QString id;
    // The meeting's identifier as séance links carry it; may be empty.
    QString uid;
    QString title;
    QDateTime start;
    QDateTime end;

    // None when a date is invalid.
    std::optional<JSON> toJSON() const;
    static std::optional<UpcomingMeeting> fromJSON(const JSON& json);

    friend bool operator==(const UpcomingMeeting&, const UpcomingMeeting&) = default;
};

size_t qHash(const UpcomingMeeting& meeting, size_t seed = 0) noexcept;

} // namespace nolvar
