#pragma once

#include "client/UpcomingMeeting.h"

#include <QMap>
#include <QString>

#include <optional>

namespace nolvar {

// The app links the widgets open, in the form the link parsers read. Values are percent-encoded as UTF-8,
// everything but letters, digits and "-._~" escaped, so any text comes back unchanged.

// "tesquaar://<host>", then "?" and the items sorted by name when there are any.
QString widgetLink(const QString& host, const QMap<QString, QString>& query = {});
// "tesquaar://tasks"
QString tasksLink();
// "tesquaar://brain"
QString brainLink();
// "tesquaar://seance" with "uid" then "title" of the meeting when there is one, then "start=1" when asked.
QString seanceLink(const std::optional<UpcomingMeeting>& meeting, bool start);
// "tesquaar://settings?tab=device"
QString deviceSettingsLink();

} // namespace nolvar
