#pragma once

#include "brain/Memory.h"
#include "client/API.h"
#include "client/JSON.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace nolvar {

class AppModel;
struct Me;

// One project chip: a name and its count of entries.
struct BrainProject {
    QString name;
    qint64 count = 0;
    friend bool operator==(const BrainProject&, const BrainProject&) = default;
};
size_t qHash(const BrainProject& project, size_t seed = 0) noexcept;

// A day of the list: its key (empty for search results) and its entries, in reply order.
struct BrainSection {
    QString key;
    QList<Memory> rows;
    friend bool operator==(const BrainSection&, const BrainSection&) = default;
};

// The state of the Brain place: the filters and the search, the list they select, the projects and the
// gathered points. A filter change (or the search, 0.3 s after the last keystroke) starts a new load;
// while an entry's summary is pending the list is loaded again every 5 s.
//
// Only the newest load answers: a reply of a load started before another one is dropped, so a late reply
// for old filters or an older poll never replaces a newer one. When a load for new filters fails, the rows
// of the old filters are not left under the new ones: the list empties and says why (`failure`).
class BrainModel : public QObject {
    Q_OBJECT
public:
    explicit BrainModel(AppModel& app, QObject* parent = nullptr);
    ~BrainModel() override;

    static constexpr int debounceMs = 300;
    static constexpr int pollMs = 5000;

    // The list request's path and query for these filters (space only in a team workspace).
    static QString listPath(const QString& kind, const QString& space, const QString& project, bool archived,
                            const QString& query, bool inTeam);
    static API::Query listQuery(const QString& kind, const QString& space, const QString& project,
                                bool archived, const QString& query, bool inTeam);
    // The elements of a reply's list member: an array, or a string holding one; else none.
    static JSONArray readMembers(const JSON& reply, const QString& key);
    static QList<BrainProject> readProjects(const JSON& reply);
    // The day sections of the rows: one unlabelled section for a search, else by meeting day (or the day of
    // creation) in reply order, a day that comes back starting a further section.
    static QList<BrainSection> sections(const QList<Memory>& rows, const QString& query);
    // Whether an item of `spaceId` is the user's own while working in a team workspace.
    static bool isOwn(const std::optional<Me>& me, const QString& spaceId);

    bool inTeam() const;
    QString listKey() const;
    bool hasPending() const;

    const QString& kind() const { return m_kind; }
    void setKind(const QString& kind);
    const QString& space() const { return m_space; }
    void setSpace(const QString& space);
    const QString& project() const { return m_project; }
    void setProject(const QString& project);
    void pickProject(const QString& name);
    bool archived() const { return m_archived; }
    void toggleArchived();
    const QString& q() const { return m_q; }
    void setQ(const QString& q);
    void clearSearch() { setQ(QString()); }
    const QString& query() const { return m_query; }

    const QList<Memory>& rows() const { return m_rows; }
    bool isLoaded() const { return m_loaded; }
    // Why the list of the filters in force could not be read; empty when it was.
    const QString& failure() const { return m_failure; }
    const QList<BrainProject>& projects() const { return m_projects; }
    const JSON& gathered() const { return m_gathered; }
    bool isPolling() const { return m_poll.isActive(); }
    // The loads started so far (tests).
    int loadsStarted() const { return int(m_generation); }

    // The screen came into view: loads the list, the projects and the gathered points.
    void appear();
    // After a keep: the list, then the projects and gathered points.
    void reloadAfterKeep();
    // Opens an entry; an empty id opens nothing.
    void open(const QString& id);

    // Test hooks: shorter waits.
    void setIntervals(int debounce, int poll);

signals:
    void filtersChanged();
    void queryChanged();
    void rowsChanged();
    void projectsChanged();
    void gatheredChanged();
    // After each list load that ended, with or without success.
    void loadFinished();
    void extrasFinished();

private:
    QCoro::Task<> load();
    QCoro::Task<> loadExtras();
    QCoro::Task<> loadThenExtras();
    void filtersMoved();
    void followPending();

    AppModel& m_app;
    QString m_kind;
    QString m_space;
    QString m_project;
    bool m_archived = false;
    QString m_q;
    QString m_query;
    QList<Memory> m_rows;
    QString m_rowsKey; // the filters the rows were read for
    bool m_loaded = false;
    QString m_failure;
    QList<BrainProject> m_projects;
    JSON m_gathered;
    quint64 m_generation = 0;
    quint64 m_extrasGeneration = 0;
    CallScope m_listScope;
    QTimer m_debounce;
    QTimer m_poll;
};

} // namespace nolvar
