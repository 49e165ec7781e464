/*
 * Turns a meeting into a JSON object and back, all or nothing both ways: one date that cannot be
 * encoded, or one member that cannot be decoded, gives none instead of a partial result.
 */
#include "client/UpcomingMeeting.h"

#include "client/AppGroupCoding.h"

#include <QHashFunctions>

namespace nolvar {

std::optional<JSON> UpcomingMeeting::toJSON() const {
    std::optional<JSON> startJSON = encodeGroupDate(start);
    std::optional<JSON> endJSON = encodeGroupDate(end);
    if (!startJSON || !endJSON)
        return std::nullopt;
    return JSON::object(
        {{"id", id}, {"uid", uid}, {"title", title}, {"start", *startJSON}, {"end", *endJSON}});
}

std::optional<UpcomingMeeting> UpcomingMeeting::fromJSON(const JSON& json) {
    auto id = decodeGroupText(json, QStringLiteral("id"));
    auto uid = decodeGroupText(json, QStringLiteral("uid"));
    auto title = decodeGroupText(json, QStringLiteral("title"));
    auto start = decodeGroupDate(json.member(QStringLiteral("start")));
    auto end = decodeGroupDate(json.member(QStringLiteral("end")));
    // Tests whether each member was decoded, not whether it holds text, so a decoded but empty uid
    // does not cause the meeting to be dropped.
    if (!id || !uid || !title || !start || !end)
        return std::nullopt;
    return UpcomingMeeting{*id, *uid, *title, *start, *end};
}

size_t qHash(const UpcomingMeeting& meeting, size_t seed) noexcept {
    return qHashMulti(seed, meeting.id, meeting.uid, meeting.title, meeting.start, meeting.end);
}

} // namespace nolvar
