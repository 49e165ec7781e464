#pragma once

#include "client/API.h"
#include "client/JSON.h"
#include "client/Scheduler.h"
#include "people/TaskRow.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>

namespace nolvar {

class AppModel;

// The tasks place's list and the user's changes to it. The list is the open tasks or the done ones, read
// for the screen that shows it and gone with it; a load answers only for the list it was asked for, so one
// that comes back after the user switched lists changes nothing. Each load of the open list hands its rows
// to the app model's widget feed.
//
// A change (add, tick off, put back, edit, delete) runs under the signed-in session: it lands, and its toast
// (with "Undo" when the service offers one) shows, even when the user has left Tasks; the list reloads when
// it is still there. A tick plays for at least 0.8 s of the clock before the list moves.
class TasksModel : public QObject {
    Q_OBJECT
public:
    static constexpr int tickWaitMs = 800;

    // `clock` times the wait of a tick.
    TasksModel(AppModel& app, std::shared_ptr<Scheduler> clock, QObject* parent = nullptr);
    ~TasksModel() override;

    bool showsDone() const { return m_done; }
    // Switches the list and loads it; the load of the other list is dropped, its rows stay until then.
    void setShowsDone(bool done);
    const QList<TaskRow>& tasks() const { return m_tasks; }
    bool isLoaded() const { return m_loaded; }
    // The open tasks being ticked off.
    const QSet<QString>& ticking() const { return m_ticking; }

    // Loads the list shown; a switch of list cancels it.
    void load();
    // A load that no switch cancels (after a change).
    QCoro::Task<> reload();

    // POST of a new task; true when it was added (the list reloads).
    QCoro::Task<bool> add(JSON body);
    // Ticks an open task off (after its tick has played), or puts a done one back; then the list reloads
    // and a toast says so. A failure reloads too. Nothing for a row without an id.
    void toggle(const TaskRow& row);
    // DELETE, reload, "Deleted" with "Undo". Nothing for a row without an id.
    void remove(const TaskRow& row);
    // PATCH of the edited texts; true when saved (the list reloads).
    QCoro::Task<bool> edit(QString id, JSON body);

signals:
    // The rows, the list shown or the loaded flag changed.
    void tasksChanged();
    void tickingChanged();
    // After each load that finished, successfully or not.
    void loadFinished();

private:
    QCoro::Task<> fetch(bool done, bool tiedToView);
    // The PATCH of a tick; ticking off waits for the tick to have played.
    static QCoro::Task<Result<JSON>> tickRequest(API api, QString id, bool wasOpen,
                                                 std::shared_ptr<Scheduler> clock,
                                                 QPointer<TasksModel> model);
    static QCoro::Task<> tick(QPointer<AppModel> app, QPointer<TasksModel> model,
                              std::shared_ptr<Scheduler> clock, TaskRow row);
    static QCoro::Task<bool> send(QPointer<AppModel> app, QPointer<TasksModel> model,
                                  QCoro::Task<Result<JSON>> request);
    void setTicking(const QString& id, bool ticking);

    AppModel& m_app;
    std::shared_ptr<Scheduler> m_clock;
    // Cancels the load tied to the list shown when the list changes.
    CallScope m_viewScope;

    bool m_done = false;
    QList<TaskRow> m_tasks;
    bool m_loaded = false;
    QSet<QString> m_ticking;
};

} // namespace nolvar
