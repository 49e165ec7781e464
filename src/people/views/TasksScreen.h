#pragma once

#include "client/API.h"
#include "client/Scheduler.h"
#include "design/Dialog.h"
#include "people/TaskGroups.h"
#include "people/TaskRow.h"
#include "people/views/TaskForm.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

namespace nolvar {

class AppModel;
struct PlaceRequest;
class Empty;
class Page;
class Segmented;
class TaskAddRow;
class TaskForm;
class TaskListView;
class WidgetFeed;

// The tasks place: the open tasks by due day, or the done ones, from the service. The user adds a task in
// the card at the top, ticks one off (it plays its tick, waits at least 0.8 s for the service, then leaves
// and a toast offers "Undo"), puts a done one back, deletes one (with "Undo"), edits one in a dialog and
// opens the Brain entry it came from. Each load of the open list hands its rows to the widget feed.
//
// A load answers only for the list it was asked for: one that comes back after the user switched lists
// changes nothing on screen.
class TasksScreen : public QWidget {
    Q_OBJECT
public:
    // `clock` times the wait of a tick; `feed` receives the open rows (none: the app's feed).
    explicit TasksScreen(AppModel& app, std::shared_ptr<Scheduler> clock = Scheduler::system(),
                         WidgetFeed* feed = nullptr, QWidget* parent = nullptr);
    ~TasksScreen() override;

    static constexpr int tickWaitMs = 800;

    // Takes a "task" add request: the add row's title gets the focus.
    bool take(const PlaceRequest& request);

    bool showsDone() const { return m_done; }
    void setShowsDone(bool done);
    const QList<TaskRow>& tasks() const { return m_tasks; }
    bool isLoaded() const { return m_loaded; }
    const QSet<QString>& ticking() const { return m_ticking; }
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
    QCoro::Task<> load(bool done, bool tiedToView);
    QCoro::Task<> runAdd(JSON body);
    QCoro::Task<> runToggle(TaskRow row);
    QCoro::Task<> runRemove(TaskRow row);
    static QCoro::Task<> runUndo(QPointer<TasksScreen> self, QString undoId);
    void announce(const QString& text, const QString& undoId);
    void rebuild();
    bool ownRow(const TaskRow& row) const;
    WidgetFeed& feed() const;

    AppModel& m_app;
    std::shared_ptr<Scheduler> m_clock;
    WidgetFeed* m_feed;
    // Cancels the load tied to the list shown when the list changes.
    CallScope m_viewScope;

    bool m_done = false;
    QList<TaskRow> m_tasks;
    bool m_loaded = false;
    QSet<QString> m_ticking;
    bool m_shown = false;

    Page* m_page;
    Segmented* m_switch;
    TaskAddRow* m_addRow;
    Empty* m_empty;
    TaskListView* m_list;
    QPointer<Dialog> m_editDialog;
    QPointer<TaskForm> m_editForm;
};

} // namespace nolvar
