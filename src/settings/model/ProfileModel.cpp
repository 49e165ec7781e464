/*
 * Reads the personal space's time zone and saves edits to the profile and that zone. A save first
 * works out what differs from the values the caller passes in, then sends the profile patch and
 * the zone one after the other, stopping at the first failure. The refresh, the reload and the
 * toast follow even when nothing differed. Within the model an empty zone stands for automatic.
 */
#include "settings/model/ProfileModel.h"

#include "client/API.h"
#include "client/Reading.h"
#include "session/AppModel.h"

#include <QPointer>
#include <QTimeZone>

namespace nolvar {

namespace {

// The steps hold the app, never the card's model, except to reload it.
QCoro::Task<bool> saveUnderSession(QPointer<AppModel> app, QPointer<ProfileModel> model, QString personal,
                                   JSON patch, std::optional<JSON> zone) {
    if (!app)
        co_return false;
    // An empty patch is skipped, so a save that changes only the zone sends no profile request.
    if (!patch.objectValue().empty()) {
        auto change = app->updateMe(std::move(patch));
        const std::optional<Failure> failure = co_await std::move(change);
        if (!app)
            co_return false;
        // The returned optional holds a failure, so having a value here means that the change did
        // not go through.
        if (failure) {
            // A name sent names itself ("“Someone” wasn't saved."); else the profile is what failed.
            const bool named = !failure->error().changeSentence().isEmpty();
            app->toasts().showError(*failure,
                                    named ? QString() : QStringLiteral("Your profile wasn't saved."));
            co_return false;
        }
    }
    if (zone) {
        Writes& writes = app->writes();
        auto put = writes.api().put(QStringLiteral("/api/settings"), *zone, personal);
        const QString failed = QStringLiteral("Your time zone wasn't saved.");
        auto run = writes.run(failed, std::move(put));
        const Result<JSON> reply = co_await std::move(run);
        // A profile change sent before this is already stored when the zone fails; the result is
        // still false, and neither the refresh nor the toast follows.
        if (!app || !reply)
            co_return false;
    }
    auto refresh = app->refresh();
    co_await std::move(refresh);
    // The requests have succeeded by now, so losing the app from here on still counts as saved.
    if (!app)
        co_return true;
    if (model) {
        auto reload = model->load();
        co_await std::move(reload);
        if (!app)
            co_return true;
    }
    app->toasts().present(QStringLiteral("Saved"));
    co_return true;
}

} // namespace

ProfileModel::ProfileModel(AppModel& app, QObject* parent) : QObject(parent), m_app(app) {}

QString ProfileModel::systemZone() {
    const QString id = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return id.isEmpty() ? QStringLiteral("UTC") : id;
}

// On a computer in Paris an empty zone sends "Europe/Paris" with an empty "timezone_auto", while
// "Asia/Tokyo" is sent with "off", which marks it as chosen by hand.
JSON ProfileModel::zoneBody(const QString& zone) {
    if (zone.isEmpty())
        return JSON::object(
            {{QStringLiteral("timezone"), systemZone()}, {QStringLiteral("timezone_auto"), QString()}});
    return JSON::object(
        {{QStringLiteral("timezone"), zone}, {QStringLiteral("timezone_auto"), QStringLiteral("off")}});
}

QCoro::Task<> ProfileModel::load() {
    QPointer<ProfileModel> self(this);
    if (!m_app.me())
        co_return;
    // The identifier is copied out before the wait, so the request does not depend on the profile
    // staying in place.
    const QString personal = m_app.me()->personal;
    auto read = API(this).get(QStringLiteral("/api/settings"), {}, personal);
    const Result<JSON> reply = co_await std::move(read);
    if (!self)
        co_return;
    QString zone;
    if (reply) {
        const JSON settings = reply->member(QStringLiteral("settings"));
        // An automatic setting comes with a zone name too, as zoneBody sends both; the name is
        // ignored here so that the zone stays empty.
        if (!readFlag(settings.member(QStringLiteral("timezoneAuto"))))
            zone = readText(settings.member(QStringLiteral("timezone")));
    }
    // Even a failed read sets a value, so an unset zone means only that no load has finished. The
    // signal follows each time, changed or not.
    m_zone = zone;
    emit loaded();
}

QCoro::Task<bool> ProfileModel::save(Me me, QString zone, Edit edit) {
    // Only keys that differ are sent: editing just the pronouns gives a patch with that one key.
    JSON patch = JSON(JSONObject());
    if (edit.name != me.account.name)
        patch.set(QStringLiteral("name"), edit.name);
    if (edit.pronouns != me.account.pronouns)
        patch.set(QStringLiteral("pronouns"), edit.pronouns);
    if (edit.craft != me.account.craft)
        patch.set(QStringLiteral("craft"), edit.craft);
    // Going from "Europe/Paris" to empty is a change and sends the automatic body; an equal zone
    // leaves this unset, which skips the request.
    std::optional<JSON> zoneChange;
    if (edit.zone != zone)
        zoneChange = zoneBody(edit.zone);
    return saveUnderSession(&m_app, this, me.personal, std::move(patch), std::move(zoneChange));
}

} // namespace nolvar

#include "moc_ProfileModel.cpp"
