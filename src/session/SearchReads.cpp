/*
 * Builds the palette's requests and picks the record arrays out of the replies, holding no state
 * of its own. listSource is the one table behind hasList, list and listOf, which keeps a tab's
 * path, query and reply key together. A caller awaits search and hands the reply to resultsOf, or
 * awaits list and hands the reply to listOf with the same tab.
 */
#include "session/SearchReads.h"

#include "client/Reading.h"

#include <optional>

namespace nolvar::SearchReads {

namespace {

// A list tab's request: path, query and the reply's key holding the array.
struct ListSource {
    QString path;
    API::Query query;
    QString key;
};

std::optional<ListSource> listSource(const QString& tab) {
    if (tab == QLatin1String("brain"))
        return ListSource{QStringLiteral("/api/brain"),
                          {{QStringLiteral("limit"), QStringLiteral("40")}},
                          QStringLiteral("memories")};
    if (tab == QLatin1String("tasks"))
        return ListSource{QStringLiteral("/api/tasks"), {}, QStringLiteral("tasks")};
    if (tab == QLatin1String("people"))
        return ListSource{QStringLiteral("/api/people"), {}, QStringLiteral("people")};
    if (tab == QLatin1String("events"))
        return ListSource{QStringLiteral("/api/events"), {}, QStringLiteral("events")};
    return std::nullopt;
}

} // namespace

QCoro::Task<Result<JSON>> search(const API& api, const QString& tab, const QString& words) {
    API::Query query;
    // "all" is expressed by leaving "in" out: the tab "brain" sends in=brain and q, "all" sends q
    // alone.
    if (tab != QLatin1String("all"))
        query.push_back({QStringLiteral("in"), tab});
    query.push_back({QStringLiteral("q"), words});
    return api.get(QStringLiteral("/api/search"), std::move(query));
}

JSONArray resultsOf(const JSON& reply) {
    return readList(reply["results"]);
}

bool hasList(const QString& tab) {
    return listSource(tab).has_value();
}

// Both parameters are values, so the coroutine's frame holds its own copies while the reply is
// awaited.
QCoro::Task<Result<JSON>> list(API api, QString tab) {
    const std::optional<ListSource> source = listSource(tab);
    // A tab without a list asks nothing.
    if (!source)
        co_return Cancelled{};
    auto call = api.get(source->path, source->query);
    co_return co_await std::move(call);
}

JSONArray listOf(const QString& tab, const JSON& reply) {
    const std::optional<ListSource> source = listSource(tab);
    return source ? readList(reply[source->key]) : JSONArray();
}

} // namespace nolvar::SearchReads
