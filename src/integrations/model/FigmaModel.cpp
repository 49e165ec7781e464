/*
 * Reads what a space follows in one request and answers from that one reply: the edit flag, the
 * follows and the recent files are picked out of m_data on each call. A successful follow or stop
 * changes nothing locally but loads again, so the lists come from the server. Code that runs after
 * a wait goes through QPointers, because the model or the session may be gone by then.
 */
#include "integrations/model/FigmaModel.h"

#include "client/API.h"
#include "client/Reading.h"
#include "session/AppModel.h"

namespace nolvar {

namespace {

const QString followsPath = QStringLiteral("/api/connectors/figma/follows");

} // namespace

FigmaModel::FigmaModel(AppModel& app, QString space, QObject* parent)
    : QObject(parent), m_app(app), m_space(std::move(space)) {}

bool FigmaModel::canEdit() const {
    return m_data && readFlag(m_data->member(QStringLiteral("can_edit")));
}

JSONArray FigmaModel::follows() const {
    return m_data ? readList(m_data->member(QStringLiteral("follows"))) : JSONArray();
}

JSONArray FigmaModel::files() const {
    return m_data ? readList(m_data->member(QStringLiteral("files"))) : JSONArray();
}

// A failed read drops the earlier reply, so canEdit turns false and both lists are empty until a
// later load succeeds; dataChanged is sent either way.
QCoro::Task<> FigmaModel::load() {
    QPointer<FigmaModel> self(this);
    auto read = API(this).get(followsPath, {}, m_space);
    const Result<JSON> reply = co_await std::move(read);
    if (!self)
        co_return;
    if (reply)
        m_data = *reply;
    else
        m_data.reset();
    emit dataChanged();
}

void FigmaModel::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

// m_busy stays set through the reload as well, so a second follow is refused until the new list is
// in. The link goes out untrimmed, but one made of blanks alone returns false without a request.
QCoro::Task<bool> FigmaModel::follow(QString link) {
    if (link.trimmed().isEmpty() || m_busy)
        co_return false;
    QPointer<FigmaModel> self(this);
    QPointer<AppModel> app(&m_app);
    setBusy(true);
    Writes& writes = m_app.writes();
    auto call = writes.api().post(followsPath, JSON::object({{QStringLiteral("link"), JSON(link)}}), m_space);
    auto run = writes.run(QStringLiteral("The design file wasn't followed."), std::move(call));
    const Result<JSON> reply = co_await std::move(run);
    if (reply && app) {
        const JSON follow = reply->member(QStringLiteral("follow"));
        app->toasts().present(QStringLiteral("Following ") + readText(follow[QStringLiteral("name")]));
    }
    if (reply && self) {
        auto again = self->load();
        co_await std::move(again);
    }
    if (self)
        self->setBusy(false);
    co_return bool(reply);
}

void FigmaModel::unfollow(const JSON& follow) {
    const QString id = readText(follow[QStringLiteral("id")]);
    if (id.isEmpty())
        return;
    // stop is static and holds its own copies, so the request can finish and show its toast after
    // the model is deleted; only the reload needs the model.
    stop(this, &m_app, id, readText(follow[QStringLiteral("name")]), m_space);
}

QCoro::Task<> FigmaModel::stop(QPointer<FigmaModel> self, QPointer<AppModel> app, QString id, QString name,
                               QString space) {
    if (!app)
        co_return;
    Writes& writes = app->writes();
    auto call = writes.api().del(followsPath + QLatin1Char('/') + API::segment(id), space);
    const QString failed = name.isEmpty() ? QStringLiteral("Following the design file wasn't stopped.")
                                          : QStringLiteral("Following “%1” wasn't stopped.").arg(name);
    auto run = writes.run(failed, std::move(call));
    const Result<JSON> reply = co_await std::move(run);
    if (!reply || !app)
        co_return;
    app->toasts().present(QStringLiteral("Stopped following ") + name);
    if (!self)
        co_return;
    auto again = self->load();
    co_await std::move(again);
}

} // namespace nolvar

#include "moc_FigmaModel.cpp"
