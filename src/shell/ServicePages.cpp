/*
 * Joins a page path to the API origin and hands the resulting URL to the app's page opener.
 */
#include "shell/ServicePages.h"

#include "client/API.h"
#include "session/AppModel.h"

namespace nolvar {

QUrl servicePageURL(const QString& path) {
    const QString rest = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    QUrl url = API::origin();
    // An origin path of "/app" turns "/terms" or "terms" into "/app/terms".
    QString base = url.path();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    url.setPath(base + rest);
    return url;
}

void openServicePage(AppModel& app, const QString& path) {
    app.openPage(servicePageURL(path));
}

} // namespace nolvar
