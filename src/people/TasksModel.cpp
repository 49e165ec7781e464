/*
 * Loads the open or done tasks and carries out changes to them. Every load goes through fetch(),
 * which remembers the list it was asked for and compares it with the one shown once the answer is
 * there. Changes run as static coroutines on guarded pointers under the session's writes, and
 * reload the list afterwards if the model still exists. A toggle goes from tick(), which marks the
 * row, to tickRequest(), which sends the PATCH and holds back its answer.
 */
#include "people/TasksModel.h"

#include "client/Latch.h"
#include "people/GlanceRules.h"
#include "session/AppModel.h"
#include "session/WidgetFeedPort.h"

namespace nolvar {

namespace {

QString taskPath(const QString& id) {
    return QStringLiteral("/api/tasks/") + API::segment(id);
}

} // namespace

TasksModel::TasksModel(AppModel& app, std::shared_ptr<Scheduler> clock, QObject* parent)
    : QObject(parent), m_app(app), m_clock(std::move(clock)) {}

TasksModel::~TasksModel() {
    m_viewScope.cancel();
}

void TasksModel::setShowsDone(bool done) {
    if (done == m_done)
        return;
    // The flag changes before the old load is cancelled and the new one starts, since fetch()
    // compares against it after its wait. Listeners called here see the new list's flag with the
    // old list's rows.
    m_done = done;
    emit tasksChanged();
    // The load of the other list is cancelled; the rows stay until the new one answers.
    m_viewScope.cancel();
    fetch(done, true);
}

void TasksModel::load() {
    fetch(m_done, true);
}

QCoro::Task<> TasksModel::reload() {
    return fetch(m_done, false);
}

QCoro::Task<> TasksModel::fetch(bool done, bool tiedToView) {
    QPointer<TasksModel> self(this);
    API::Query query;
    if (done)
        query.push_back({QStringLiteral("done"), QStringLiteral("1")});
    API api(this);
    // Only a load tied to the view uses the scope that a switch cancels; a reload after a change
    // stays bound to the model alone.
    if (tiedToView)
        api = API(&m_viewScope);
    auto read = api.get(QStringLiteral("/api/tasks"), query);
    const Result<JSON> reply = co_await std::move(read);
    if (!self)
        co_return;
    // This comes before the check of the list shown, so an open list that answers after a switch
    // to the done one still reaches the widgets.
    if (reply && !done)
        m_app.widgetFeed().publishGlanceTasks(glanceTasks(TaskRow::rows(*reply)));
    // Rows of the list not shown any more are not this list's rows.
    if (done != m_done) {
        // The signal is sent even though the rows are dropped, so a listener waiting for this load
        // is not left waiting.
        emit loadFinished();
        co_return;
    }
    if (reply)
        m_tasks = TaskRow::rows(*reply);
    m_loaded = true;
    emit tasksChanged();
    emit loadFinished();
}

void TasksModel::setTicking(const QString& id, bool ticking) {
    // No signal goes out when nothing changes, which makes clearing a row that was never marked
    // harmless.
    if (ticking == m_ticking.contains(id))
        return;
    if (ticking)
        m_ticking.insert(id);
    else
        m_ticking.remove(id);
    emit tickingChanged();
}

QCoro::Task<bool> TasksModel::send(QPointer<AppModel> app, QPointer<TasksModel> model,
                                   QCoro::Task<Result<JSON>> request) {
    if (!app)
        co_return false;
    // The list reloads behind the answer, so the caller hears of the task as soon as the service has it.
    Writes::Reload reload = Writes::reloadOf(model, [](TasksModel& tasks) { tasks.reload(); });
    // The title sent names the task not added or saved.
    auto run = app->writes().run(QString(), std::move(request), std::move(reload));
    const Result<JSON> reply = co_await std::move(run);
    co_return reply.ok();
}

QCoro::Task<bool> TasksModel::add(JSON body) {
    return send(&m_app, this, m_app.writes().api().post(QStringLiteral("/api/tasks"), std::move(body)));
}

QCoro::Task<bool> TasksModel::edit(QString id, JSON body) {
    if (id.isEmpty())
        return []() -> QCoro::Task<bool> { co_return false; }();
    return send(&m_app, this, m_app.writes().api().patch(taskPath(id), std::move(body)));
}

void TasksModel::toggle(const TaskRow& row) {
    if (row.id.isEmpty())
        return;
    tick(&m_app, this, m_clock, row);
}

QCoro::Task<Result<JSON>> TasksModel::tickRequest(API api, QString id, bool wasOpen,
                                                  std::shared_ptr<Scheduler> clock,
                                                  QPointer<TasksModel> model) {
    // The PATCH carries the state wanted: an open row sends done = true, a done one sends false.
    // It is created before the wait, so the two overlap: an answer after 300 ms is held until 800
    // ms, one after 1200 ms is not delayed further.
    QCoro::Task<Result<JSON>> patch =
        api.patch(taskPath(id), JSON::object({{QStringLiteral("done"), wasOpen}}));
    if (wasOpen) {
        // The tick is seen through before the list moves, however fast the service answers.
        auto waited = Latch<bool>::make();
        clock->schedule(TasksModel::tickWaitMs, [waited] { waited->set(true); });
        co_await waited->wait();
    }
    Result<JSON> reply = co_await std::move(patch);
    // A failed tick reloads before its failure shows, so the line is back as the service has it.
    if (!reply && model) {
        // The reload is awaited, not just started, so the failure is returned only after the
        // reload has finished.
        auto reload = model->reload();
        co_await std::move(reload);
    }
    co_return reply;
}

QCoro::Task<> TasksModel::tick(QPointer<AppModel> app, QPointer<TasksModel> model,
                               std::shared_ptr<Scheduler> clock, TaskRow row) {
    if (!app)
        co_return;
    // Taken once from the copied row, so the request, the texts and the marking agree even when a
    // reload replaces the list meanwhile.
    const bool wasOpen = row.isOpen();
    if (wasOpen && model)
        model->setTicking(row.id, true);
    Writes::Change change;
    // Everything is captured by value, so the request can outlive the model; a null model only
    // skips the reload in tickRequest().
    change.request = [id = row.id, wasOpen, clock, model](const API& api) {
        return tickRequest(api, id, wasOpen, clock, model);
    };
    change.done = wasOpen ? QStringLiteral("Ticked off: ") + row.title : QStringLiteral("Back on the list");
    change.failed = wasOpen ? QStringLiteral("“%1” wasn't ticked off.").arg(row.title)
                            : QStringLiteral("“%1” wasn't put back on the list.").arg(row.title);
    change.reload = Writes::reloadOf(model, &TasksModel::reload);
    auto changing = app->writes().change(std::move(change));
    co_await std::move(changing);
    // The mark is cleared on success and failure alike, after the change has ended. For a row that
    // was put back it was never set, and the call does nothing.
    if (model)
        model->setTicking(row.id, false);
}

void TasksModel::remove(const TaskRow& row) {
    if (row.id.isEmpty())
        return;
    Writes::Change change;
    change.request = [id = row.id](const API& api) { return api.del(taskPath(id)); };
    change.done = QStringLiteral("Deleted");
    change.failed = QStringLiteral("“%1” wasn't deleted.").arg(row.title);
    change.reload = Writes::reloadOf(QPointer<TasksModel>(this), &TasksModel::reload);
    // The returned task is not awaited: the outcome reaches the user through the texts above and
    // the list through the reload.
    m_app.writes().change(std::move(change));
}

} // namespace nolvar

#include "moc_TasksModel.cpp"
