/*
 * Holds the briefs of one subject and reloads them whenever its query changes. A changed query
 * cancels the running call and starts a coroutine that takes a new generation number; after the
 * reply it writes the briefs only if that number is still the latest.
 */
#include "brain/BriefModel.h"

#include "client/Reading.h"

#include <QPointer>

namespace nolvar {

BriefModel::BriefModel(QObject* parent) : QObject(parent) {}

BriefModel::~BriefModel() {
    // A load ended by the cancel answers nothing.
    ++m_generation;
    m_scope.cancel();
}

JSONArray BriefModel::readBriefs(const JSON& reply) {
    if (!reply.isObject())
        return {};
    const JSON member = reply["briefs"];
    return member.isArray() || member.isString() ? readList(member) : JSONArray{};
}

void BriefModel::setQuery(const Query& query) {
    // The default query is empty, so `m_asked` is what lets a first, empty query start a load.
    if (m_asked && query == m_query)
        return;
    m_asked = true;
    m_query = query;
    // The load of the old subject ends as a failure would: its briefs go.
    if (m_loading && !m_briefs.empty()) {
        m_briefs.clear();
        emit briefsChanged();
    }
    m_scope.cancel();
    load();
}

QCoro::Task<> BriefModel::load() {
    QPointer<BriefModel> self(this);
    const quint64 generation = ++m_generation;
    m_loading = true;
    API::Query items;
    for (auto it = m_query.cbegin(); it != m_query.cend(); ++it)
        items.push_back({it.key(), it.value()});
    auto call = API(&m_scope).get(QStringLiteral("/api/brain/brief"), items);
    const Result<JSON> reply = co_await std::move(call);
    // `self` is tested first because `m_generation` belongs to the model, which may have been
    // destroyed during the wait.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    m_briefs = reply ? readBriefs(*reply) : JSONArray{};
    emit briefsChanged();
    emit loadFinished();
}

} // namespace nolvar

#include "moc_BriefModel.cpp"
