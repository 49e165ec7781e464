#pragma once

#include "client/API.h"
#include "client/JSON.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace nolvar {

class AppModel;
struct Me;

// The briefs on where things stand for one subject (a project, or a person), asked of the service whenever
// the subject's query changes. Each brief shows under a "Where things stand" header with its day and, in a
// team workspace, a lock when it comes from the user's personal space. With no brief the view is hidden
// and leaves no room; a failed load shows nothing.
class BriefView : public QWidget {
    Q_OBJECT
public:
    using Query = QMap<QString, QString>;

    BriefView(AppModel& app, double after, QWidget* parent = nullptr);
    ~BriefView() override;

    // The briefs of a reply: "briefs" as an array or as JSON text of one; else none.
    static JSONArray readBriefs(const JSON& reply);
    // Whether a brief of `spaceId` carries the lock.
    static bool isPersonal(const std::optional<Me>& me, const QString& spaceId);

    const Query& query() const { return m_query; }
    // A query equal to the one in force starts nothing.
    void setQuery(const Query& query);
    const JSONArray& briefs() const { return m_briefs; }
    // The body texts shown, in order (tests).
    QStringList bodies() const;

signals:
    void loadFinished();

private:
    QCoro::Task<> load();
    void rebuild();

    AppModel& m_app;
    double m_after;
    Query m_query;
    bool m_asked = false;
    bool m_loading = false;
    JSONArray m_briefs;
    quint64 m_generation = 0;
    CallScope m_scope;
    QVBoxLayout* m_layout;
};

} // namespace nolvar
