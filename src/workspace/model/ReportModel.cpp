/*
 * Serves the daily report of one space: it turns the loaded settings into hour and channel
 * choices, reads the channel list and the preview, and saves changes. The on/off switch and the
 * hour go out through SpaceSettings::save(). The channel has its own request, after which the
 * settings are loaded again to bring in the new choice. Reads are dropped once the model is gone,
 * while a channel change carries on without it.
 */
#include "workspace/model/ReportModel.h"

#include "client/API.h"
#include "client/Reading.h"
#include "session/AppModel.h"
#include "settings/model/SpaceSettings.h"

namespace nolvar {

ReportModel::ReportModel(AppModel& app, Space space, SpaceSettings& settings, QObject* parent)
    : QObject(parent), m_app(app), m_space(std::move(space)), m_settings(settings) {}

JSON ReportModel::settingsOf(const std::optional<JSON>& data) {
    // Settings that are absent or of another shape give a default JSON value, so callers need no
    // check of their own.
    if (!data || !data->isObject())
        return {};
    return data->member(QStringLiteral("settings"));
}

bool ReportModel::slackLinked(const std::optional<JSON>& data) {
    return data && data->isObject() && readFlag(data->member(QStringLiteral("slack")));
}

// The first pass finds out whether the current channel and one named "daily" are in the list, the
// second appends the entries. With a current channel "ops" missing from a list that holds only
// "daily", the result is "#ops", "#daily". With no current channel and an empty list it is "Pick a
// channel", "New channel, #daily".
ReportModel::Options ReportModel::channelOptions(const JSON& settings, const JSONArray& channels) {
    const QString current = readText(settings.member(QStringLiteral("reportChannel")));
    Options options;
    bool listed = false;
    bool daily = false;
    for (const JSON& channel : channels) {
        if (!current.isEmpty() && channel.isObject() &&
            readText(channel.member(QStringLiteral("id"))) == current)
            listed = true;
        if (channel.isObject() && readText(channel.member(QStringLiteral("name"))) == QLatin1String("daily"))
            daily = true;
    }
    if (current.isEmpty())
        options.append({QString(), QStringLiteral("Pick a channel")});
    else if (!listed)
        options.append(
            {current, QStringLiteral("#") + readText(settings.member(QStringLiteral("reportChannelName")))});
    for (const JSON& channel : channels) {
        if (!channel.isObject()) {
            // The value is empty, so pickChannel() ignores this entry just as it ignores "Pick a
            // channel".
            options.append({QString(), QStringLiteral("#")});
            continue;
        }
        options.append({readText(channel.member(QStringLiteral("id"))),
                        QStringLiteral("#") + readText(channel.member(QStringLiteral("name")))});
    }
    if (!daily)
        options.append({QStringLiteral("new"), QStringLiteral("New channel, #daily")});
    return options;
}

const ReportModel::Options& ReportModel::hourOptions() {
    static const Options hours = [] {
        Options out;
        // The value is unpadded and the label padded: hour 7 gives "7" and "07:00".
        for (int hour = 0; hour < 24; ++hour)
            out.append({QString::number(hour), QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'))});
        return out;
    }();
    return hours;
}

QString ReportModel::hqText(const JSON& settings) {
    // Underscores become spaces for display, so "America/New_York" reads "HQ time, America/New
    // York".
    return QStringLiteral("HQ time, ") +
           readText(settings.member(QStringLiteral("timezone"))).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Both busy flags share busyChanged(), so a listener has to read the flags to learn which one
// moved.
void ReportModel::setMoving(bool moving) {
    if (m_moving == moving)
        return;
    m_moving = moving;
    emit busyChanged();
}

void ReportModel::setSeeing(bool seeing) {
    if (m_seeing == seeing)
        return;
    m_seeing = seeing;
    emit busyChanged();
}

QCoro::Task<> ReportModel::loadChannels() {
    QPointer<ReportModel> self(this);
    // A list asked for earlier that arrives after this one is dropped.
    const quint64 generation = ++m_channelsGeneration;
    const std::optional<JSON>& data = m_settings.data();
    // Without a team space, the right to edit, loaded settings and a linked Slack there is nothing
    // to ask for, and the list is emptied. The generation has already gone up, so a reply still on
    // its way cannot fill it again.
    if (m_space.kind != QLatin1String("team") || !m_settings.canEdit() || !data || !slackLinked(data)) {
        m_channels.clear();
        emit channelsChanged();
        co_return;
    }
    auto read = API(this).get(QStringLiteral("/api/report/channels"), {}, m_space.id);
    const Result<JSON> reply = co_await std::move(read);
    if (!self || generation != m_channelsGeneration)
        co_return;
    // A failed or malformed reply also empties the list, without a toast. The choices then come
    // down to the current channel or "Pick a channel", and the new one.
    m_channels =
        reply && reply->isObject() ? readList(reply->member(QStringLiteral("channels"))) : JSONArray();
    emit channelsChanged();
}

QCoro::Task<> ReportModel::loadPreview() {
    QPointer<ReportModel> self(this);
    setSeeing(true);
    auto read = API(this).get(QStringLiteral("/api/report/preview"), {}, m_space.id);
    const Result<JSON> reply = co_await std::move(read);
    if (!self)
        co_return;
    // On failure the last preview stays in place and only the error is shown.
    if (reply) {
        m_preview = *reply;
        emit previewChanged();
    } else {
        m_app.toasts().showError(reply.failure());
    }
    // Lowered after previewChanged(), so a listener to that signal still finds the flag set.
    setSeeing(false);
}

QCoro::Task<> ReportModel::pickChannel(QString value) {
    const QString current = readText(settingsOf(m_settings.data()).member(QStringLiteral("reportChannel")));
    // This method is no coroutine but must return a task, so a choice that changes nothing gets
    // one that ends at once.
    if (value.isEmpty() || value == current)
        return []() -> QCoro::Task<> { co_return; }();
    return pick(&m_app, this, &m_settings, m_space.id, std::move(value));
}

// Static, with the space id and the value held as copies, so the change does not depend on the
// model. After an await, each pointer is checked before use.
QCoro::Task<> ReportModel::pick(QPointer<AppModel> app, QPointer<ReportModel> model,
                                QPointer<SpaceSettings> settings, QString space, QString value) {
    if (!app)
        co_return;
    if (model)
        model->setMoving(true);
    JSON body = JSON(JSONObject());
    // "new" is the marker from channelOptions(), not a channel id. It is left out, and the body
    // goes as an empty object.
    if (value != QLatin1String("new"))
        body.set(QStringLiteral("channel"), value);
    Writes& writes = app->writes();
    auto call = writes.api().post(QStringLiteral("/api/report/channel"), body, space);
    auto run = writes.run(QStringLiteral("The report's channel wasn't changed."), std::move(call));
    const Result<JSON> reply = co_await std::move(run);
    if (!app)
        co_return;
    if (reply) {
        const JSON channel = reply->isObject() ? reply->member(QStringLiteral("channel")) : JSON();
        app->toasts().present(
            QStringLiteral("The report goes to #") +
            (channel.isObject() ? readText(channel.member(QStringLiteral("name"))) : QString()));
        if (settings) {
            auto reload = settings->load(space);
            co_await std::move(reload);
        }
        // Only a new channel alters the list. It is read after the settings, because
        // loadChannels() decides from their data whether to ask.
        if (model && value == QLatin1String("new")) {
            auto channels = model->loadChannels();
            co_await std::move(channels);
        }
    }
    // Comes after the reloads, so the model counts as busy until they have ended.
    if (model)
        model->setMoving(false);
}

QCoro::Task<> ReportModel::saveReportOn(bool on) {
    JSON change = JSON(JSONObject());
    // On is "1" and off is an empty string, the reverse of the assistant's switchChange(), where
    // the empty string means on.
    change.set(QStringLiteral("report_on"), on ? QStringLiteral("1") : QString());
    auto save = m_settings.save(std::move(change), m_app, true);
    co_await std::move(save);
}

QCoro::Task<> ReportModel::saveReportHour(QString hour) {
    JSON change = JSON(JSONObject());
    change.set(QStringLiteral("report_hour"), hour);
    auto save = m_settings.save(std::move(change), m_app, true);
    co_await std::move(save);
}

} // namespace nolvar

#include "moc_ReportModel.cpp"
