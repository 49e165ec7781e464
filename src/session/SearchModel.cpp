/*
 * Runs the palette's searches and list reads as coroutines and announces what they bring through
 * signals. Searches and list loads each have their own generation counter, so neither kind drops
 * the other. A run carries the number it started with and gives up after the wait if the counter
 * has moved on. A successful search replaces the results, while lists accumulate by tab.
 */
#include "session/SearchModel.h"

#include "client/API.h"
#include "client/Reading.h"

#include <QDate>
#include <QPointer>

#include <optional>

namespace nolvar {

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

JSONArray SearchModel::resultsOf(const JSON& reply) {
    return readList(reply["results"]);
}

bool SearchModel::hasList(const QString& tab) {
    return listSource(tab).has_value();
}

JSONArray SearchModel::listOf(const QString& tab, const JSON& reply) {
    const std::optional<ListSource> source = listSource(tab);
    return source ? readList(reply[source->key]) : JSONArray();
}

void SearchModel::search(const QString& tab, const QString& words) {
    m_searching = true;
    // With the counter at 4 this run gets 5; a second search makes it 6, and the reply to 5 is
    // then ignored whenever it arrives.
    runSearch(tab, words, ++m_searchGeneration);
}

void SearchModel::stopSearch() {
    ++m_searchGeneration;
    m_searching = false;
}

void SearchModel::clearResults() {
    stopSearch();
    m_results.clear();
    emit resultsChanged();
}

QCoro::Task<> SearchModel::runSearch(QString tab, QString words, quint64 generation) {
    QPointer<SearchModel> self(this);
    API::Query query;
    if (tab != QLatin1String("all"))
        query.push_back({QStringLiteral("in"), tab});
    query.push_back({QStringLiteral("q"), words});
    auto read = API(this).get(QStringLiteral("/api/search"), std::move(query));
    const Result<JSON> reply = co_await std::move(read);
    // self is tested first, since the model may have been destroyed during the wait. An outdated
    // run leaves m_searching alone: the flag belongs to a newer search or was cleared by
    // stopSearch().
    if (!self || generation != m_searchGeneration)
        co_return;
    m_searching = false;
    if (!reply) {
        emit searchFailed();
        co_return;
    }
    m_results = resultsOf(*reply);
    emit resultsChanged();
}

void SearchModel::loadList(const QString& tab) {
    // Counted up even when nothing is read, so moving to a loaded tab, or to one without a list,
    // also drops a load under way.
    const quint64 generation = ++m_listGeneration;
    if (!hasList(tab) || m_lists.contains(tab))
        return;
    runList(tab, generation);
}

QCoro::Task<> SearchModel::runList(QString tab, quint64 generation) {
    QPointer<SearchModel> self(this);
    // Dereferenced below without a test, because loadList() has already checked hasList(tab).
    const std::optional<ListSource> source = listSource(tab);
    auto read = API(this).get(source->path, source->query);
    const Result<JSON> reply = co_await std::move(read);
    // A failed or dropped load leaves the tab out of m_lists, so the next loadList() for it asks
    // again.
    if (!self || generation != m_listGeneration || !reply)
        co_return;
    JSONArray entries = listOf(tab, *reply);
    if (tab == QLatin1String("events")) {
        // Today on this computer, as the events' "start_at" begins: "2026-05-14".
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        JSONArray coming;
        // ISO dates sort as text in date order: when today is 2026-05-14, an entry starting on
        // 2026-05-13 is dropped and one on 2026-05-14 stays, whatever its time.
        for (const JSON& entry : entries)
            if (entry["start_at"].text().left(10) >= today)
                coming.push_back(entry);
        entries = std::move(coming);
    }
    // Stored under the tab the request was made for.
    m_lists.insert(tab, std::move(entries));
    emit listsChanged();
}

} // namespace nolvar

#include "moc_SearchModel.cpp"
