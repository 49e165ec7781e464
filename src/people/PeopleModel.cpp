/*
 * Reads the people directory and sends the user's changes to it. A load belongs to the model and
 * ends quietly when the model is gone. Changes take the session's writes instead: public methods
 * pick the request, then static coroutines holding guarded pointers carry it through, so they need
 * no living model. After a change the writes are handed a reload that leads back to load(), which
 * replaces the rows and signals.
 */
#include "people/PeopleModel.h"

#include "client/API.h"
#include "client/Reading.h"
#include "session/AppModel.h"

namespace nolvar {

namespace {

QString personPath(const QString& id) {
    return QStringLiteral("/api/people/") + API::segment(id);
}

} // namespace

PeopleModel::PeopleModel(AppModel& app, QObject* parent) : QObject(parent), m_app(app) {}

QCoro::Task<> PeopleModel::load() {
    // The model can be destroyed during the wait, so the guard is checked before a member is
    // touched again.
    QPointer<PeopleModel> self(this);
    auto read = API(this).get(QStringLiteral("/api/people"));
    const Result<JSON> reply = co_await std::move(read);
    if (!self)
        co_return;
    // A failed reload keeps the people; a reply of the wrong shape is an empty directory.
    if (reply)
        m_people = PersonRow::rows(*reply);
    // Set after a failure too: loaded means that an answer came, not that the rows are fresh.
    m_loaded = true;
    emit peopleChanged();
    emit loadFinished();
}

QCoro::Task<bool> PeopleModel::save(PersonRow person, JSON body, QString name) {
    // The API comes from the session's writes, not from this object as in load(), so the request
    // is not bound to the model's lifetime.
    const API api = m_app.writes().api();
    if (person.isNew())
        return saveUnderSession(&m_app, this, api.post(QStringLiteral("/api/people"), std::move(body)),
                                std::move(name));
    return saveUnderSession(&m_app, this, api.patch(personPath(person.id), std::move(body)), std::move(name));
}

QCoro::Task<bool> PeopleModel::saveUnderSession(QPointer<AppModel> app, QPointer<PeopleModel> model,
                                                QCoro::Task<Result<JSON>> request, QString name) {
    if (!app)
        co_return false;
    // The directory reloads behind the answer.
    Writes::Reload reload = Writes::reloadOf(model, [](PeopleModel& people) { people.load(); });
    // The name sent names the person not added or saved.
    auto run = app->writes().run(QString(), std::move(request), std::move(reload));
    const Result<JSON> reply = co_await std::move(run);
    // The app model is checked again because it may have gone during the wait; the toast below
    // needs it.
    if (!app || !reply)
        co_return false;
    // A person already in the directory still counts as saved: the toast is shown and the result
    // stays true.
    if (reply->isObject() && readFlag((*reply)["already"]))
        app->toasts().present(name + QStringLiteral(" is already in your people"));
    co_return true;
}

QCoro::Task<bool> PeopleModel::remove(PersonRow person) {
    // The lambda captures nothing, so its coroutine does not depend on the temporary closure.
    if (person.id.isEmpty())
        return []() -> QCoro::Task<bool> { co_return false; }();
    return removeUnderSession(&m_app, this, person.id, person.name);
}

QCoro::Task<bool> PeopleModel::removeUnderSession(QPointer<AppModel> app, QPointer<PeopleModel> model,
                                                  QString id, QString name) {
    if (!app)
        co_return false;
    Writes::Change change;
    // The id is captured by value, as the request is built when the writes call this, not here.
    change.request = [id](const API& api) { return api.del(personPath(id)); };
    change.done = QStringLiteral("Removed ") + name;
    change.failed = QStringLiteral("“%1” wasn't removed.").arg(name);
    change.reload = Writes::reloadOf(model, &PeopleModel::load);
    auto changing = app->writes().change(std::move(change));
    const Result<JSON> reply = co_await std::move(changing);
    co_return bool(reply);
}

} // namespace nolvar

#include "moc_PeopleModel.cpp"
