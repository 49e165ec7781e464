#pragma once

#include "client/JSON.h"
#include "client/Space.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <optional>

namespace nolvar {

class AppModel;

// The routines of one space as the service lists them, and their changes: pause, resume, delete. Each
// routine is busy on its own while its change is under way. The list is read for its view and goes with it;
// a change runs under the signed-in session and lands even when the view is gone. A failed load keeps the
// list.
class RoutinesModel : public QObject {
    Q_OBJECT
public:
    RoutinesModel(AppModel& app, Space space, QObject* parent = nullptr);

    const Space& space() const { return m_space; }
    const std::optional<JSONArray>& routines() const { return m_routines; }
    const QSet<QString>& busy() const { return m_busy; }

    QCoro::Task<> load();
    // PATCH of "paused", then a reload; nothing for an empty id.
    QCoro::Task<> setPaused(QString id, bool running);
    // DELETE, then a reload; nothing for an empty id.
    QCoro::Task<> remove(QString id);

signals:
    void routinesChanged();
    void busyChanged();

private:
    static QCoro::Task<> change(QPointer<AppModel> app, QPointer<RoutinesModel> model, QString id,
                                std::optional<JSON> paused);
    void setRoutines(JSONArray routines);
    void setBusy(const QString& id, bool busy);

    AppModel& m_app;
    Space m_space;
    std::optional<JSONArray> m_routines;
    QSet<QString> m_busy;
};

} // namespace nolvar
