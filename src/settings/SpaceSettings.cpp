/*
 * Holds one space's settings as JSON and keeps them in step with the service: load() fetches them,
 * and save() sends changes and then loads again, so the data held comes from a reply and not from
 * the changes sent. Both are coroutines that can outlive this object, so they check a QPointer
 * after each wait before they touch it again.
 */
#include "settings/SpaceSettings.h"

#include "client/API.h"
#include "client/Reading.h"
#include "session/AppModel.h"
#include "settings/PlainToast.h"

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
    return m_data && m_data->isObject() && readFlag(m_data->member(QStringLiteral("can_edit")));
}

QCoro::Task<> SpaceSettings::load(QString space) {
    QPointer<SpaceSettings> self(this);
    setSpace(space);
    Result<JSON> reply = co_await API(this).get(QStringLiteral("/api/settings"), {}, space);
    if (!self)
        co_return;
    // A failed first load stores an empty object, so the data no longer counts as unset; a failed
    // reload keeps what was there.
    if (reply)
        setData(*reply);
    else if (!m_data)
        setData(JSON(JSONObject()));
}

QCoro::Task<bool> SpaceSettings::save(JSON changes, AppModel& app, bool quiet) {
    QPointer<SpaceSettings> self(this);
    QPointer<AppModel> model(&app);
    Result<JSON> reply = co_await API(this).put(QStringLiteral("/api/settings"), changes, m_space);
    if (!self || !model)
        co_return false;
    if (!reply) {
        model->toasts().showError(reply.failure());
        co_return false;
    }
    co_await model->refresh();
    if (!self || !model)
        co_return false;
    co_await self->load(self->m_space);
    if (!self || !model)
        co_return false;
    if (!quiet)
        showPlain(model->toasts(), QStringLiteral("Saved"));
    co_return true;
}

} // namespace nolvar
