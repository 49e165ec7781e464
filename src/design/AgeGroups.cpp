/*
 * Sorts chats by age into titled groups. ageGroupPositions does the sorting and yields indexes
 * into the given list; ageGroupTitle calls it and copies the chats at those indexes, so both
 * always agree on the grouping.
 */
#include "design/AgeGroups.h"

#include <array>

namespace nolvar {

QList<AgeGroupPositions> ageGroupPositions(const QList<ChatSummary>& chats, const QDateTime& now,
                                           const QTimeZone& zone) {
    const QDateTime startOfToday = now.toTimeZone(zone).date().startOfDay(zone);
    constexpr qint64 day = 86400;
    struct Bucket {
        const char* title;
        std::optional<qint64> daysBack; // none: any age
    };
    // Runs from newest to oldest, because a chat goes to the first bucket it fits. With today the
    // 10th, a chat from the 9th at 23:00 misses "Today" and lands in "Yesterday", though it would
    // fit "Previous 7 days" too. That bucket starts on the 3rd at 00:00, inclusive.
    static constexpr std::array<Bucket, 5> buckets = {{{"Today", 0},
                                                       {"Yesterday", 1},
                                                       {"Previous 7 days", 7},
                                                       {"Previous 30 days", 30},
                                                       {"Older", std::nullopt}}};
    std::array<QDateTime, 5> starts;
    for (std::size_t i = 0; i < buckets.size(); ++i)
        if (buckets[i].daysBack)
            starts[i] = startOfToday.addSecs(-*buckets[i].daysBack * day);
    std::array<QList<qsizetype>, 5> grouped;
    for (qsizetype c = 0; c < chats.size(); ++c) {
        const ChatSummary& chat = chats[c];
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            // There is no upper limit, so a time later than now counts as "Today". A chat without
            // a time fails every dated bucket and reaches "Older", which takes anything.
            const bool fits = !buckets[i].daysBack || (chat.updatedAt && *chat.updatedAt >= starts[i]);
            if (fits) {
                grouped[i].append(c);
                break;
            }
        }
    }
    QList<AgeGroupPositions> result;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        if (!grouped[i].isEmpty())
            result.append(AgeGroupPositions{QString::fromLatin1(buckets[i].title), std::move(grouped[i])});
    }
    return result;
}

QList<AgeGroup> ageGroupTitle(const QList<ChatSummary>& chats, const QDateTime& now, const QTimeZone& zone) {
    QList<AgeGroup> result;
    for (const AgeGroupPositions& group : ageGroupPositions(chats, now, zone)) {
        AgeGroup named{group.title, {}};
        named.chats.reserve(group.positions.size());
        for (const qsizetype position : group.positions)
            named.chats.append(chats[position]);
        result.append(std::move(named));
    }
    return result;
}

} // namespace nolvar
