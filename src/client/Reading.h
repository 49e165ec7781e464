#pragma once

#include "client/JSON.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace nolvar {

// The lenient reading rules shared by every record read from the service. Each takes the member of a key
// (JSON::member), where an explicit null reads like a missing key.

// The member's text: a string unchanged, a boolean or a number as text, anything else empty.
QString readText(const JSON& member);
// The same, cut to its first `maxLength` UTF-16 units (never inside a surrogate pair): a record keeps no
// more of a text than it can show.
QString readText(const JSON& member, qsizetype maxLength);
// The member's text when it is at most `maxLength` UTF-16 units long; none when it is longer. An identifier
// is sent back as it came, so it is refused rather than cut.
std::optional<QString> readIdentifier(const JSON& member, qsizetype maxLength);
// True for the boolean true, a number other than zero, the text "1", or "true" in any mix of case.
bool readFlag(const JSON& member);
std::optional<double> readNumber(const JSON& member);
std::optional<qint64> readInteger(const JSON& member);
std::optional<QDateTime> readDate(const JSON& member);
// The member when it is an array, or the array held as JSON text in a string; else an empty list.
JSONArray readList(const JSON& member);
// The first `maxCount` elements of readList.
JSONArray readList(const JSON& member, qsizetype maxCount);
// The member when it is an object, or the object held as JSON text in a string; else an empty object.
JSON readObject(const JSON& member);
// readList, then readText on each element, in order; empty texts are kept.
QStringList readTexts(const JSON& member);
// The first `maxCount` of them, each cut to `maxLength`.
QStringList readTexts(const JSON& member, qsizetype maxCount, qsizetype maxLength);

} // namespace nolvar
