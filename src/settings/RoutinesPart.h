#pragma once

#include "client/JSON.h"
#include "client/Space.h"
#include "design/Part.h"

#include <QCoroTask>
#include <QSet>

#include <optional>

namespace nolvar {

class AppModel;

// "Routines": the routines of one space as the service lists them, each with a switch that pauses or
// resumes it and, when the user may edit it, a delete button. Each routine is busy on its own while its
// change is under way; a failed load keeps the list shown.
class RoutinesPart : public Part {
    Q_OBJECT
public:
    RoutinesPart(AppModel& app, const Space& space, QWidget* parent = nullptr);

    const std::optional<JSONArray>& routines() const { return m_routines; }
    const QSet<QString>& busy() const { return m_busy; }
    QWidget* list() const { return content(); }

    QCoro::Task<> load();
    QCoro::Task<> setPaused(QString id, bool running);
    QCoro::Task<> remove(QString id);

signals:
    void routinesChanged();
    void busyChanged();

private:
    void setRoutines(JSONArray routines);
    void setBusy(const QString& id, bool busy);
    void showRows();

    AppModel& m_app;
    Space m_space;
    std::optional<JSONArray> m_routines;
    QSet<QString> m_busy;
};

} // namespace nolvar
