/*
 * Lists the routines of one space and pauses, resumes or deletes them. The three changes share one
 * coroutine, which marks the routine busy, sends the request, reloads the list on success and then
 * clears the mark. It holds guarded pointers to the app and the model, so a request already sent
 * can finish without the model. Signals go out only when the list or the busy set really changes.
 */
#include "settings/model/RoutinesModel.h"

#include "client/API.h"
#include "client/Reading.h"
#include "session/AppModel.h"

namespace nolvar {

namespace {

// A PATCH of "paused" when given, else the DELETE.
QCoro::Task<Result<JSON>> routineRequest(const API& api, const QString& path, const QString& space,
                                         const std::optional<JSON>& paused) {
    if (paused)
        return api.patch(path, JSON::object({{QStringLiteral("paused"), *paused}}), space);
    return api.del(path, space);
}

} // namespace

RoutinesModel::RoutinesModel(AppModel& app, Space space, QObject* parent)
    : QObject(parent), m_app(app), m_space(std::move(space)) {}

QCoro::Task<> RoutinesModel::load() {
    QPointer<RoutinesModel> self(this);
    auto read = API(this).get(QStringLiteral("/api/routines"), {}, m_space.id);
    const Result<JSON> reply = co_await std::move(read);
    if (!self || !reply)
        co_return;
    // A successful reply that is not an object counts as an empty list, whereas a failed one has
    // already returned above and keeps the old list.
    setRoutines(reply->isObject() ? readList(reply->member(QStringLiteral("routines"))) : JSONArray());
}

void RoutinesModel::setRoutines(JSONArray routines) {
    if (m_routines == routines)
        return;
    m_routines = std::move(routines);
    emit routinesChanged();
}

void RoutinesModel::setBusy(const QString& id, bool busy) {
    // Adding an id already in the set, or removing one that is not, changes nothing and so emits
    // nothing.
    const bool changed = busy ? !m_busy.contains(id) : m_busy.contains(id);
    if (!changed)
        return;
    if (busy)
        m_busy.insert(id);
    else
        m_busy.remove(id);
    emit busyChanged();
}

QCoro::Task<> RoutinesModel::setPaused(QString id, bool running) {
    // The switch says whether the routine runs and the service stores whether it is paused, so the
    // value is inverted: switching on sends false.
    return change(&m_app, this, std::move(id), JSON(!running));
}

QCoro::Task<> RoutinesModel::remove(QString id) {
    // The missing value is what makes the shared coroutine send a DELETE.
    return change(&m_app, this, std::move(id), std::nullopt);
}

QCoro::Task<> RoutinesModel::change(QPointer<AppModel> app, QPointer<RoutinesModel> model, QString id,
                                    std::optional<JSON> paused) {
    if (!app || !model || id.isEmpty())
        co_return;
    // The space and the title are taken before the request, while the model is known to exist;
    // neither could be read from it later if it were gone.
    const QString space = model->m_space.id;
    // The routine as its row names it.
    QString title;
    for (const JSON& routine : model->m_routines.value_or(JSONArray()))
        if (readText(routine.member(QStringLiteral("id"))) == id)
            title = readText(routine.member(QStringLiteral("title")));
    const QString which = title.isEmpty() ? QStringLiteral("The routine") : QStringLiteral("“%1”").arg(title);
    // The first test asks whether a value was given, not whether it is true: no value is a delete,
    // true a pause, and false a resume.
    const QString failed = !paused               ? which + QStringLiteral(" wasn't deleted.")
                           : paused->boolValue() ? which + QStringLiteral(" wasn't paused.")
                                                 : which + QStringLiteral(" wasn't resumed.");
    model->setBusy(id, true);
    const QString path = QStringLiteral("/api/routines/") + API::segment(id);
    Writes& writes = app->writes();
    QCoro::Task<Result<JSON>> call = routineRequest(writes.api(), path, space, paused);
    auto run = writes.run(failed, std::move(call));
    const Result<JSON> reply = co_await std::move(run);
    // The reload is awaited before the busy mark is cleared, so the row stays busy until the list
    // shows the new state.
    if (reply && model) {
        auto reload = model->load();
        co_await std::move(reload);
    }
    // This runs after a failure too, otherwise the routine would stay busy.
    if (model)
        model->setBusy(id, false);
}

} // namespace nolvar

#include "moc_RoutinesModel.cpp"
