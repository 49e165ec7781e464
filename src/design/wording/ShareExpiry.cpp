/*
 * Builds a fixed list of six expiry choices, of which only the first one's wording follows the
 * link's present state.
 */
#include "design/wording/ShareExpiry.h"

#include "design/wording/Format.h"

namespace nolvar {

QList<ShareExpiry> shareExpiryChoices(bool linked, const std::optional<QDateTime>& ends) {
    QString keep = QStringLiteral("Never");
    // Without a link there is no end to keep, so the label stays "Never" and `ends` is not looked
    // at.
    if (linked)
        keep = ends ? QStringLiteral("As it is (") + dayMonthTextOfDate(*ends) + QLatin1Char(')')
                    : QStringLiteral("As it is (never)");
    return {{QStringLiteral("keep"), keep},
            {QStringLiteral("1"), QStringLiteral("In a day")},
            {QStringLiteral("7"), QStringLiteral("In a week")},
            {QStringLiteral("30"), QStringLiteral("In a month")},
            {QStringLiteral("90"), QStringLiteral("In three months")},
            {QStringLiteral("never"), QStringLiteral("Never")}};
}

} // namespace nolvar
