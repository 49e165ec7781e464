#pragma once

#include "client/Scheduler.h"
#include "design/Dialog.h"
#include "people/TaskGroups.h"
#include "people/TaskRow.h"
#include "people/TasksModel.h"
#include "people/views/TaskForm.h"
#include "session/PlaceScreen.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace nolvar {

class AppModel;
class Empty;
class Page;
class Segmented;
class TaskAddRow;
class TaskForm;
class TaskListView;

// The tasks place: the open tasks by due day, or the done ones, as its model lists them. The user adds a
// task in the card at the top, ticks one off (it plays its tick, waits at least 0.8 s for the service, then
// leaves and a toast offers "Undo"), puts a done one back, deletes one (with "Undo"), edits one in a dialog
// and opens the Brain entry it came from. The model sends every change and reads the list.
class TasksScreen : public QWidget, public PlaceScreen {
    Q_OBJECT
public:
    // `clock` times the wait of a tick.
    explicit TasksScreen(AppModel& app, std::shared_ptr<Scheduler> clock = Scheduler::system(),
                         QWidget* parent = nullptr);
    ~TasksScreen() override;

    static constexpr int tickWaitMs = TasksModel::tickWaitMs;

    // Takes a "task" add request: the add row's title gets the focus.
    bool take(const PlaceRequest& request) override;

    TasksModel* model() const { return m_model; }
    bool showsDone() const { return m_model->showsDone(); }
    void setShowsDone(bool done);
    const QList<TaskRow>& tasks() const { return m_model->tasks(); }
    bool isLoaded() const { return m_model->isLoaded(); }
    const QSet<QString>& ticking() const { return m_model->ticking(); }
    QList<TaskGroup> groups() const;
    // The names of the sections on screen, in order.
    QStringList sectionNames() const;

    // Pieces, for tests.
    Page* page() const { return m_page; }
    Segmented* listSwitch() const { return m_switch; }
    TaskAddRow* addRow() const { return m_addRow; }
    Empty* emptyState() const { return m_empty; }
    TaskListView* list() const { return m_list; }
    Dialog* editDialog() const { return m_editDialog; }
    TaskForm* editForm() const { return m_editForm; }

    // The actions of a line.
    void add();
    void toggle(const TaskRow& row);
    void remove(const TaskRow& row);
    void edit(const TaskRow& row);
    void openEntry(const TaskRow& row);
    // A load not tied to the list shown (after an action).
    void reload();

signals:
    // After each load that finished, successfully or not.
    void loadFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<bool> runAdd(JSON body);
    void rebuild();
    // At the next midnight on the clock the lists are sorted into days again.
    void armMidnight();
    bool ownRow(const TaskRow& row) const;

    AppModel& m_app;
    std::shared_ptr<Scheduler> m_clock;
    std::optional<Scheduler::Handle> m_midnight;
    TasksModel* m_model;
    bool m_shown = false;
    // The adds from the row under way: the row shows the last one's words until it lands.
    int m_adding = 0;

    Page* m_page;
    Segmented* m_switch;
    TaskAddRow* m_addRow;
    Empty* m_empty;
    TaskListView* m_list;
    QPointer<Dialog> m_editDialog;
    QPointer<TaskForm> m_editForm;
};

} // namespace nolvar
