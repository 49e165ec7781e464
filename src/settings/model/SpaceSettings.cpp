/*
 * Holds the settings of one space as the service returned them, and saves changes to them. A save
 * sends only the changes passed in, then refreshes the app and loads the settings again, so the
 * model shows the stored state and not a local guess. The save holds guarded pointers and its own
 * copy of the space, so it can finish without the model.
 */
#include "settings/model/SpaceSettings.h"

#include "client/API.h"
#include "client/Reading.h"
#include "session/AppModel.h"

#include <QPointer>

namespace nolvar {

SpaceSettings::SpaceSettings(QObject* parent) : QObject(parent) {}

void SpaceSettings::setData(std::optional<JSON> data) {
    if (m_data == data)
        return;
    m_data = std::move(data);
    emit dataChanged();
}

void SpaceSettings::setSpace(const QString& space) {
    if (m_space == space)
        return;
    m_space = space;
    emit spaceChanged();
}

bool SpaceSettings::canEdit() const {
    // Before the first load, and after one that failed, this is false, so editing is allowed only
    // when the service has said so.
    return m_data && m_data->isObject() && readFlag(m_data->member(QStringLiteral("can_edit")));
}

QCoro::Task<> SpaceSettings::load(QString space) {
    QPointer<SpaceSettings> self(this);
    // The space changes before its settings arrive, so until the reply comes the data is still
    // what was held before.
    setSpace(space);
    auto read = API(this).get(QStringLiteral("/api/settings"), {}, space);
    const Result<JSON> reply = co_await std::move(read);
    if (!self)
        co_return;
    // A failed load keeps the data it had. With none yet, an empty object takes its place, which
    // tells listeners that the load has ended.
    if (reply)
        setData(*reply);
    else if (!m_data)
        setData(JSON(JSONObject()));
}

QCoro::Task<bool> SpaceSettings::save(JSON changes, AppModel& app, bool quiet) {
    return saveUnderSession(&app, this, m_space, std::move(changes), quiet);
}

QCoro::Task<bool> SpaceSettings::saveUnderSession(QPointer<AppModel> app, QPointer<SpaceSettings> model,
                                                  QString space, JSON changes, bool quiet) {
    if (!app)
        co_return false;
    // Saved once the settings shown are the ones stored: until then a second press is the same save.
    const Writes::PressHeld press;
    Writes& writes = app->writes();
    auto put = writes.api().put(QStringLiteral("/api/settings"), std::move(changes), space);
    const QString failed = QStringLiteral("Your settings weren't saved.");
    auto run = writes.run(failed, std::move(put));
    const Result<JSON> reply = co_await std::move(run);
    // A failed save returns before the refresh and the reload, so the settings shown stay as they
    // were.
    if (!app || !reply)
        co_return false;
    auto refresh = app->refresh();
    co_await std::move(refresh);
    // The service has accepted the changes by now, so the result is true even if the app goes away
    // during the refresh or the reload.
    if (!app)
        co_return true;
    if (model) {
        auto reload = model->load(space);
        co_await std::move(reload);
        if (!app)
            co_return true;
    }
    // A quiet save leaves out only this toast; the refresh and the reload have run all the same.
    if (!quiet)
        app->toasts().present(QStringLiteral("Saved"));
    co_return true;
}

} // namespace nolvar

#include "moc_SpaceSettings.cpp"
