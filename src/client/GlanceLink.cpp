/*
 * Turns the text of an app link into a GlanceLink, choosing the kind by host and reading the
 * details from the query. A link that names a chat or an entry without an id falls back to a kind
 * that needs none, which keeps the rule that their id is never empty.
 */
#include "client/GlanceLink.h"

#include "client/LinkComponents.h"

#include <QHashFunctions>

namespace nolvar {

size_t qHash(const GlanceLink& link, size_t seed) noexcept {
    return qHashMulti(seed, int(link.kind), link.voice, link.id);
}

std::optional<GlanceLink> parseGlanceLink(const QString& link) {
    if (LinkComponents::schemeOf(link) != QLatin1String(appLinkScheme))
        return std::nullopt;
    const std::optional<LinkComponents> components = LinkComponents::split(link);
    if (!components || !components->host)
        return std::nullopt;
    const QString& host = *components->host;
    // Only the exact value "1" asks for voice; "true" or a missing key means typing.
    if (host == QLatin1String("ask"))
        return GlanceLink::ask(queryValue(*components, QStringLiteral("voice")) == QLatin1String("1"));
    if (host == QLatin1String("chat")) {
        QString id = queryValue(*components, QStringLiteral("id"));
        return id.isEmpty() ? GlanceLink::ask(false) : GlanceLink::chat(std::move(id));
    }
    if (host == QLatin1String("entry")) {
        QString id = queryValue(*components, QStringLiteral("id"));
        return id.isEmpty() ? GlanceLink::brain() : GlanceLink::entry(std::move(id));
    }
    if (host == QLatin1String("tasks"))
        return GlanceLink::tasks();
    if (host == QLatin1String("brain"))
        return GlanceLink::brain();
    return std::nullopt;
}

} // namespace nolvar
