#include "design/AgeGroups.h"

#include <array>

namespace nolvar {

QList<AgeGroup> ageGroupTitle(const QList<ChatSummary>& chats, const QDateTime& now, const QTimeZone& zone) {
    const QDateTime startOfToday = now.toTimeZone(zone).date().startOfDay(zone);
    constexpr qint64 day = 86400;
    struct Bucket {
        const char* title;
        std::optional<qint64> daysBack; // none: any age
    };
    static constexpr std::array<Bucket, 5> buckets = {{{"Today", 0},
                                                       {"Yesterday", 1},
                                                       {"Previous 7 days", 7},
                                                       {"Previous 30 days", 30},
                                                       {"Older", std::nullopt}}};
    std::array<QList<ChatSummary>, 5> grouped;
    for (const ChatSummary& chat : chats) {
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            const auto& b = buckets[i];
            const bool fits = !b.daysBack ||
                              (chat.updatedAt && *chat.updatedAt >= startOfToday.addSecs(-*b.daysBack * day));
            if (fits) {
                grouped[i].append(chat);
                break;
            }
        }
    }
    QList<AgeGroup> result;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        if (!grouped[i].isEmpty())
            result.append(AgeGroup{QString::fromLatin1(buckets[i].title), grouped[i]});
    }
    return result;
}

} // namespace nolvar
