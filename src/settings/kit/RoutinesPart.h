#pragma once

#include "client/JSON.h"
#include "client/Space.h"
#include "design/Part.h"

#include <QCoroTask>
#include <QSet>

#include <optional>

namespace nolvar {

class AppModel;
class RoutinesModel;

// "Routines": the routines of one space as its model lists them, each with a switch that pauses or resumes
// it and, when the user may edit it, a delete button. Each routine is busy on its own while its change is
// under way; a failed load keeps the list shown.
class RoutinesPart : public Part {
    Q_OBJECT
public:
    RoutinesPart(AppModel& app, const Space& space, QWidget* parent = nullptr);

    RoutinesModel* model() const { return m_model; }
    const std::optional<JSONArray>& routines() const;
    const QSet<QString>& busy() const;
    QWidget* list() const { return content(); }

    QCoro::Task<> load();
    QCoro::Task<> setPaused(QString id, bool running);
    QCoro::Task<> remove(QString id);

signals:
    void routinesChanged();
    void busyChanged();

private:
    void showRows();

    RoutinesModel* m_model;
};

} // namespace nolvar
