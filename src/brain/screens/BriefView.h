#pragma once

#include "brain/BriefModel.h"
#include "client/JSON.h"

#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace nolvar {

class AppModel;
struct Me;

// The briefs on where things stand for one subject (a project, or a person), as its BriefModel reads them
// whenever the subject's query changes. Each brief shows under a "Where things stand" header with its day
// and, in a team workspace, a lock when it comes from the user's personal space. With no brief the view is
// hidden and leaves no room; a failed load shows nothing.
class BriefView : public QWidget {
    Q_OBJECT
public:
    using Query = BriefModel::Query;

    BriefView(AppModel& app, double after, QWidget* parent = nullptr);

    // Whether a brief of `spaceId` carries the lock.
    static bool isPersonal(const std::optional<Me>& me, const QString& spaceId);

    const BriefModel& model() const { return m_model; }
    const Query& query() const { return m_model.query(); }
    // A query equal to the one in force starts nothing.
    void setQuery(const Query& query) { m_model.setQuery(query); }
    const JSONArray& briefs() const { return m_model.briefs(); }
    // The body texts shown, in order (tests).
    QStringList bodies() const;

signals:
    void loadFinished();

private:
    void rebuild();

    AppModel& m_app;
    double m_after;
    BriefModel m_model;
    QVBoxLayout* m_layout;
};

} // namespace nolvar
