#pragma once

#include "client/JSON.h"
#include "client/Space.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

namespace nolvar {

class AppModel;
class SpaceSettings;

// A space's daily report beside its settings: the Slack channels it may go to, the choice of one (or of a
// new "#daily"), and today's preview. The switch and the hour are settings saved through SpaceSettings.
// Reads go with the tab; a channel choice runs under the signed-in session and lands when the tab is gone.
class ReportModel : public QObject {
    Q_OBJECT
public:
    using Options = QList<std::pair<QString, QString>>;

    ReportModel(AppModel& app, Space space, SpaceSettings& settings, QObject* parent = nullptr);

    const JSONArray& channels() const { return m_channels; }
    const std::optional<JSON>& preview() const { return m_preview; }
    bool moving() const { return m_moving; }
    bool seeing() const { return m_seeing; }

    // The channels when the space is a team space the user may edit and Slack is linked; else none, unasked.
    QCoro::Task<> loadChannels();
    QCoro::Task<> loadPreview();
    // Nothing for an empty value or the channel already set; "new" makes "#daily".
    QCoro::Task<> pickChannel(QString value);
    // The one-key saves, quiet: "report_on" "1" or "", "report_hour" the hour's text.
    QCoro::Task<> saveReportOn(bool on);
    QCoro::Task<> saveReportHour(QString hour);

    // The loaded "settings" object (null before a usable load).
    static JSON settingsOf(const std::optional<JSON>& data);
    static bool slackLinked(const std::optional<JSON>& data);
    // The channel picker's (value, label) pairs.
    static Options channelOptions(const JSON& settings, const JSONArray& channels);
    // "0" … "23" labelled "00:00" … "23:00".
    static const Options& hourOptions();
    // "HQ time, America/New York".
    static QString hqText(const JSON& settings);

signals:
    void channelsChanged();
    void previewChanged();
    void busyChanged();

private:
    static QCoro::Task<> pick(QPointer<AppModel> app, QPointer<ReportModel> model,
                              QPointer<SpaceSettings> settings, QString space, QString value);
    void setMoving(bool moving);
    void setSeeing(bool seeing);

    AppModel& m_app;
    Space m_space;
    SpaceSettings& m_settings;
    JSONArray m_channels;
    quint64 m_channelsGeneration = 0;
    std::optional<JSON> m_preview;
    bool m_moving = false;
    bool m_seeing = false;
};

} // namespace nolvar
