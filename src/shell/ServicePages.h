#pragma once

#include <QString>
#include <QUrl>

namespace nolvar {

class AppModel;

// A page of the service that people read in their browser ("/tips", "/privacy", "/terms", "/admin"): the
// service origin with the path appended.
QUrl servicePageURL(const QString& path);
// Opens it through the app's page opener, which says so when no browser took it.
void openServicePage(AppModel& app, const QString& path);

} // namespace nolvar
