#pragma once

#include "client/API.h"
#include "client/JSON.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>

namespace nolvar {

// The briefs on where things stand for one subject (a project, or a person), asked of the service whenever
// the subject's query changes (GET /api/brain/brief). Only the load of the query in force answers; a failed
// load leaves no brief. The load dies with this model.
class BriefModel : public QObject {
    Q_OBJECT
public:
    using Query = QMap<QString, QString>;

    explicit BriefModel(QObject* parent = nullptr);
    ~BriefModel() override;

    // The briefs of a reply: "briefs" as an array or as JSON text of one; else none.
    static JSONArray readBriefs(const JSON& reply);

    const Query& query() const { return m_query; }
    // A query equal to the one in force starts nothing.
    void setQuery(const Query& query);
    const JSONArray& briefs() const { return m_briefs; }

signals:
    void briefsChanged();
    // After each load of the query in force, with or without success.
    void loadFinished();

private:
    QCoro::Task<> load();

    Query m_query;
    bool m_asked = false;
    bool m_loading = false;
    JSONArray m_briefs;
    quint64 m_generation = 0;
    CallScope m_scope;
};

} // namespace nolvar
