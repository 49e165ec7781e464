/*
 * Builds the GET requests and turns their replies into plain lists. The request functions hand
 * back the API's result untouched, failures included, so a caller unwraps it before passing the
 * JSON to a reader. The readers report no errors: a reply that isn't an object gives an empty
 * list.
 */
#include "ask/model/AskReads.h"

#include "client/Reading.h"

namespace nolvar::AskReads {

QCoro::Task<Result<JSON>> brainEntries(const API& api, const QString& words, int limit) {
    API::Query query;
    // Only one of the two parameters is sent: with words, `limit` has no effect.
    if (words.isEmpty())
        query.push_back({QStringLiteral("limit"), QString::number(limit)});
    else
        query.push_back({QStringLiteral("q"), words});
    return api.get(QStringLiteral("/api/brain"), std::move(query));
}

JSONArray entriesOf(const JSON& reply) {
    return reply.isObject() ? readList(reply["memories"]) : JSONArray{};
}

QCoro::Task<Result<JSON>> projects(const API& api) {
    return api.get(QStringLiteral("/api/brain/projects"));
}

QStringList projectNamesOf(const JSON& reply) {
    QStringList names;
    if (!reply.isObject())
        return names;
    for (const JSON& item : readList(reply["projects"]))
        names << readText(item["name"]);
    return names;
}

QCoro::Task<Result<JSON>> limits(const API& api) {
    return api.get(QStringLiteral("/api/limits"));
}

QCoro::Task<Result<JSON>> home(const API& api) {
    return api.get(QStringLiteral("/api/home"));
}

QList<Chip> chipsOf(const JSON& reply) {
    JSON list;
    if (reply.isObject()) {
        list = reply["chips"];
        // The list may come as JSON text inside a string; what it parses to must still pass the
        // array check below.
        if (list.isString())
            list = JSON::parse(list.stringValue());
    }
    QList<Chip> chips;
    if (!list.isArray())
        return chips;
    for (const JSON& element : list.arrayValue()) {
        Chip chip;
        // An element that isn't an object still adds a default Chip, so three elements give three
        // chips in the same order.
        if (element.isObject()) {
            chip.icon = element["icon"].text();
            chip.text = element["text"].text();
        }
        chips << chip;
    }
    return chips;
}

} // namespace nolvar::AskReads
