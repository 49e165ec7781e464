/*
 * Keeps the meetings and the watched calendars under two keys of the app group's contents. A write
 * reads the whole contents, replaces both keys together and writes everything back, so the group's
 * other keys survive. It compares with what is stored first, so its result tells whether the
 * widget has anything new to show. Reads accept a list only when every element decodes.
 */
#include "client/UpcomingMeetingsStore.h"

#include <algorithm>

namespace nolvar {

namespace {

const QString meetingsKey = QStringLiteral("upcoming.meetings");
const QString calendarsKey = QStringLiteral("upcoming.calendars");

std::optional<JSON> meetingsDocument(const QList<UpcomingMeeting>& meetings) {
    JSONArray list;
    list.reserve(size_t(meetings.size()));
    for (const UpcomingMeeting& meeting : meetings) {
        std::optional<JSON> json = meeting.toJSON();
        if (!json)
            return std::nullopt;
        list.push_back(std::move(*json));
    }
    return JSON(std::move(list));
}

// None means there is no usable list; a stored empty array gives an empty list instead.
std::optional<QStringList> calendarsIn(const JSONObject& contents) {
    const JSON list = contents.value(calendarsKey);
    if (!list.isArray())
        return std::nullopt;
    QStringList calendars;
    for (const JSON& element : list.arrayValue()) {
        if (!element.isString())
            return std::nullopt;
        calendars.append(element.stringValue());
    }
    return calendars;
}

// Plain text order, code point by code point (UTF-16 order differs above the surrogates).
bool codePointLess(const QString& a, const QString& b) {
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

} // namespace

bool writeUpcomingMeetings(const QList<UpcomingMeeting>& meetings, const QSet<QString>& calendars,
                           const AppGroup& group) {
    // Unreadable contents end the write here: going on with an empty object would drop the group's
    // other keys.
    std::optional<JSONObject> contents = group.read();
    if (!contents)
        return false;
    std::optional<JSON> document = meetingsDocument(meetings);
    if (!document)
        return false;

    // A QSet has no fixed iteration order, so without the sort the same calendars could look
    // changed and cause a needless write.
    QStringList sorted(calendars.cbegin(), calendars.cend());
    std::sort(sorted.begin(), sorted.end(), codePointLess);

    // The calendars matter only once the meetings match. A missing or malformed calendar list
    // reads as none, which never equals the sorted list, so it is written again even with
    // unchanged meetings.
    if (const JSON* stored = contents->find(meetingsKey);
        stored && stored->encoded() == document->encoded()) {
        if (calendarsIn(*contents) == sorted)
            return false;
    }

    contents->insert(meetingsKey, std::move(*document));
    contents->insert(calendarsKey, JSON::fromStrings(sorted));
    return group.write(*contents);
}

QList<UpcomingMeeting> readUpcomingMeetings(const AppGroup& group) {
    const std::optional<JSONObject> contents = group.read();
    if (!contents)
        return {};
    const JSON list = contents->value(meetingsKey);
    if (!list.isArray())
        return {};
    QList<UpcomingMeeting> meetings;
    for (const JSON& element : list.arrayValue()) {
        std::optional<UpcomingMeeting> meeting = UpcomingMeeting::fromJSON(element);
        // One bad meeting hides the whole list.
        if (!meeting)
            return {};
        meetings.append(std::move(*meeting));
    }
    return meetings;
}

std::optional<QStringList> readUpcomingCalendars(const AppGroup& group) {
    const std::optional<JSONObject> contents = group.read();
    return contents ? calendarsIn(*contents) : std::nullopt;
}

} // namespace nolvar
