/*
 * Keeps the Brain list, its filters and search text, and fetches the rows along with the projects
 * and the gathered data. Filter changes meet in filtersMoved(), which drops the running request
 * and loads again; typed text gets there only after the debounce timer. Counters let a reply that
 * a newer request has overtaken be ignored. While a row's summary is pending, each finished load
 * arms a timer for the next one.
 */
#include "brain/model/BrainModel.h"

#include "client/Me.h"
#include "client/Reading.h"
#include "session/AppModel.h"
#include "session/Place.h"

#include <QPointer>

namespace nolvar {

size_t qHash(const BrainProject& project, size_t seed) noexcept {
    return qHashMulti(seed, project.name, project.count);
}

BrainModel::BrainModel(AppModel& app, QObject* parent) : QObject(parent), m_app(app) {
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    m_poll.setSingleShot(true);
    m_poll.setInterval(pollMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        // Only the trimmed text counts: adding a space after "tax", or typing a letter and
        // deleting it before the timer fires, causes no new load.
        const QString settled = m_q.trimmed();
        if (settled == m_query)
            return;
        m_query = settled;
        emit queryChanged();
        filtersMoved();
    });
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (hasPending())
            load();
    });
}

BrainModel::~BrainModel() {
    m_listScope.cancel();
}

void BrainModel::setIntervals(int debounce, int poll) {
    m_debounce.setInterval(debounce);
    m_poll.setInterval(poll);
}

API::Query BrainModel::listQuery(const QString& kind, const QString& space, const QString& project,
                                 bool archived, const QString& query, bool inTeam) {
    const auto value = [](const QString& text) -> std::optional<QString> {
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    API::Query items{
        {QStringLiteral("kind"), value(kind)},
        {QStringLiteral("project"), value(project)},
        {QStringLiteral("archived"), archived ? std::optional<QString>(QStringLiteral("1")) : std::nullopt},
        {QStringLiteral("q"), value(query)}};
    // The space is sent only inside a team, although listKey() counts it in either case.
    if (inTeam)
        items.push_back({QStringLiteral("space"), value(space)});
    return items;
}

QString BrainModel::listPath(const QString& kind, const QString& space, const QString& project, bool archived,
                             const QString& query, bool inTeam) {
    const QUrl url =
        API::makeURL(QStringLiteral("/api/brain"), listQuery(kind, space, project, archived, query, inTeam));
    return url.path(QUrl::FullyEncoded) + (url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded) : QString());
}

JSONArray BrainModel::readMembers(const JSON& reply, const QString& key) {
    if (!reply.isObject())
        return {};
    const JSON member = reply[key];
    // A missing member, or one of another type such as a number, reads as an empty list rather
    // than an error.
    if (member.isArray() || member.isString())
        return readList(member);
    return {};
}

QList<BrainProject> BrainModel::readProjects(const JSON& reply) {
    QList<BrainProject> projects;
    for (const JSON& element : readMembers(reply, QStringLiteral("projects"))) {
        // An element that is not an object keeps its place as a default project, so the list stays
        // as long as the reply's.
        if (!element.isObject()) {
            projects.append(BrainProject{});
            continue;
        }
        projects.append(BrainProject{element["name"].text(), element["count"].integer().value_or(0)});
    }
    return projects;
}

// A search gives one section with an empty key. Otherwise a row joins the last section only if its
// day is the same: rows of days A, A, B, A give three sections, so the rows must come ordered by
// day for each day to appear once.
QList<BrainSection> BrainModel::sections(const QList<Memory>& rows, const QString& query) {
    if (!query.isEmpty())
        return rows.isEmpty() ? QList<BrainSection>{} : QList<BrainSection>{{QString(), rows}};
    QList<BrainSection> out;
    for (const Memory& memory : rows) {
        const QString key = memory.dayKey();
        if (!out.isEmpty() && out.last().key == key)
            out.last().rows.append(memory);
        else
            out.append({key, {memory}});
    }
    return out;
}

bool BrainModel::isOwn(const std::optional<Me>& me, const QString& spaceId) {
    return me && me->workspace.kind == QLatin1String("team") && spaceId == me->personal;
}

bool BrainModel::inTeam() const {
    return m_app.me() && m_app.me()->workspace.kind == QLatin1String("team");
}

// Names the filters a set of rows belongs to, such as "note||Home|false|tax". It uses the settled
// m_query, not the text still being typed.
QString BrainModel::listKey() const {
    return QStringList{m_kind, m_space, m_project,
                       m_archived ? QStringLiteral("true") : QStringLiteral("false"), m_query}
        .join(QLatin1Char('|'));
}

bool BrainModel::hasPending() const {
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const Memory& m) { return m.summaryState == QLatin1String("pending"); });
}

void BrainModel::setKind(const QString& kind) {
    if (kind == m_kind)
        return;
    m_kind = kind;
    filtersMoved();
}

void BrainModel::setSpace(const QString& space) {
    if (space == m_space)
        return;
    m_space = space;
    filtersMoved();
}

void BrainModel::setProject(const QString& project) {
    if (project == m_project)
        return;
    m_project = project;
    filtersMoved();
}

// Picking the project already chosen takes the filter off.
void BrainModel::pickProject(const QString& name) {
    setProject(name == m_project ? QString() : name);
}

void BrainModel::toggleArchived() {
    m_archived = !m_archived;
    filtersMoved();
}

// The raw text is announced at once, so the field can follow the typing; each further change
// restarts the wait before m_query takes it over.
void BrainModel::setQ(const QString& q) {
    if (q == m_q)
        return;
    m_q = q;
    emit queryChanged();
    m_debounce.start();
}

void BrainModel::filtersMoved() {
    emit filtersChanged();
    // The load of the old filters is of no use any more.
    m_listScope.cancel();
    load();
}

void BrainModel::appear() {
    // Text typed but not yet settled is taken up by this timer; if it differs from m_query, a
    // second load follows the one started here.
    m_debounce.start();
    load();
    loadExtras();
}

void BrainModel::reloadAfterKeep() {
    loadThenExtras();
}

void BrainModel::open(const QString& id) {
    if (!id.isEmpty())
        m_app.setPlace(Place::entry(id));
}

void BrainModel::followPending() {
    if (hasPending()) {
        // A wait already running is left alone, so that loads made for other reasons do not keep
        // putting the next poll off.
        if (!m_poll.isActive())
            m_poll.start();
    } else {
        m_poll.stop();
    }
}

QCoro::Task<> BrainModel::load() {
    QPointer<BrainModel> self(this);
    // The number, the key and the query are taken before the wait, because the filters can change
    // while the reply is on its way.
    const quint64 generation = ++m_generation;
    const QString key = listKey();
    const API api(&m_listScope);
    const QString path = QStringLiteral("/api/brain");
    const auto query = listQuery(m_kind, m_space, m_project, m_archived, m_query, inTeam());
    const Result<JSON> reply = co_await api.get(path, query);
    if (!self)
        co_return;
    // A newer load answers for the list shown.
    if (generation != m_generation) {
        // An overtaken load still says that it finished, but leaves the rows, the failure and the
        // poll timer to the newer one.
        emit loadFinished();
        co_return;
    }
    if (reply) {
        QList<Memory> rows;
        for (const JSON& element : readMembers(*reply, QStringLiteral("memories")))
            rows.append(Memory::from(element));
        m_rows = std::move(rows);
        m_rowsKey = key;
        // A failed reload of the same filters, such as a poll, keeps the rows on screen and sets
        // no failure. A cancelled one changes neither rows nor key.
        m_failure.clear();
    } else if (!reply.cancelled() && m_rowsKey != key) {
        // The rows on screen belong to other filters: rather none than wrong ones.
        m_rows.clear();
        m_rowsKey = key;
        m_failure = reply.error().description();
    }
    m_loaded = true;
    // Also runs after a failure, so kept rows that are still pending go on being polled.
    followPending();
    emit rowsChanged();
    emit loadFinished();
}

QCoro::Task<> BrainModel::loadExtras() {
    QPointer<BrainModel> self(this);
    const quint64 generation = ++m_extrasGeneration;
    const API api(this);
    // Both requests are under way before either is awaited, since a QCoro task starts when it is
    // created.
    QCoro::Task<Result<JSON>> projectsCall = api.get(QStringLiteral("/api/brain/projects"));
    QCoro::Task<Result<JSON>> gatheredCall = api.get(QStringLiteral("/api/brain/gathered"));
    const Result<JSON> projects = co_await std::move(projectsCall);
    const Result<JSON> gathered = co_await std::move(gatheredCall);
    // The model may be gone by now, so `self` is tested before the member counter is read.
    if (!self || generation != m_extrasGeneration)
        co_return;
    // Unlike the rows in load(), the projects become empty when their request fails, and so does
    // the gathered data below. Each signal is sent only when its value really changed.
    QList<BrainProject> read = projects ? readProjects(*projects) : QList<BrainProject>{};
    if (read != m_projects) {
        m_projects = std::move(read);
        emit projectsChanged();
    }
    JSON kept = gathered ? *gathered : JSON();
    if (!(kept == m_gathered)) {
        m_gathered = std::move(kept);
        emit gatheredChanged();
    }
    emit extrasFinished();
}

// The extras are asked for only once the list has been answered, whereas appear() starts both
// together.
QCoro::Task<> BrainModel::loadThenExtras() {
    QPointer<BrainModel> self(this);
    co_await load();
    if (!self)
        co_return;
    co_await loadExtras();
}

} // namespace nolvar

#include "moc_BrainModel.cpp"
