#pragma once

#include "client/JSON.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace nolvar {

// Strict coding of the records kept in the app group. Unlike the lenient readers of service replies, a
// missing key or a value of the wrong type is a failure, which makes the whole document unreadable.

// Milliseconds from the Unix epoch to 2001-01-01 00:00:00 UTC, the origin of every date in the group.
inline constexpr qint64 referenceDateMSecs = 978307200000;

// A date as a JSON number of seconds since 2001-01-01 UTC; none for an invalid date.
std::optional<JSON> encodeGroupDate(const QDateTime& date);
// A JSON number of seconds since 2001-01-01 UTC as a UTC date; none for any other value or one out of range.
std::optional<QDateTime> decodeGroupDate(const JSON& value);
// The string under key, or none when it is missing or not a string.
std::optional<QString> decodeGroupText(const JSON& object, const QString& key);
// The whole number under key that fits 64 bits, or none.
std::optional<qint64> decodeGroupInteger(const JSON& object, const QString& key);

} // namespace nolvar
