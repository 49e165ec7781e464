/*
 * Accepts a link by its scheme and host, then returns its first "tab" value, or "account" where
 * there is none.
 */
#include "client/SettingsLink.h"

#include "client/LinkComponents.h"

namespace nolvar {

std::optional<QString> parseSettingsLink(const QString& link) {
    if (LinkComponents::schemeOf(link) != QLatin1String(appLinkScheme))
        return std::nullopt;
    if (LinkComponents::hostOf(link) != QLatin1String("settings"))
        return std::nullopt;
    const QString account = QStringLiteral("account");
    const std::optional<LinkComponents> components = LinkComponents::split(link);
    if (!components || !components->query)
        return account;
    for (const LinkComponents::QueryItem& item : *components->query) {
        // The first match wins: "tab=a&tab=b" gives "a". An item without a value gives "account",
        // an empty value is returned as it is.
        if (item.name == QLatin1String("tab"))
            return item.value.value_or(account);
    }
    return account;
}

} // namespace nolvar
