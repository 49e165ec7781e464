/*
 * Turns an app link into a SeanceLink, checking scheme and host before the query is split, and
 * hashes the same three fields that equality compares.
 */
#include "client/SeanceLink.h"

#include "client/LinkComponents.h"

#include <QHashFunctions>

namespace nolvar {

size_t qHash(const SeanceLink& link, size_t seed) noexcept {
    return qHashMulti(seed, link.uid, link.title, link.start);
}

std::optional<SeanceLink> parseSeanceLink(const QString& link) {
    if (LinkComponents::schemeOf(link) != QLatin1String(appLinkScheme))
        return std::nullopt;
    if (LinkComponents::hostOf(link) != QLatin1String("seance"))
        return std::nullopt;
    const std::optional<LinkComponents> components = LinkComponents::split(link);
    if (!components)
        return std::nullopt;
    // Only the exact text "1" sets start; "start=true" leaves it false.
    return SeanceLink{queryValue(*components, QStringLiteral("uid")),
                      queryValue(*components, QStringLiteral("title")),
                      queryValue(*components, QStringLiteral("start")) == QLatin1String("1")};
}

} // namespace nolvar
