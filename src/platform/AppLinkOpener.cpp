#include "platform/AppLinkOpener.h"

#include "client/LinkComponents.h"

#include <QDesktopServices>
#include <QUrl>

namespace nolvar {

namespace {

AppLinkOpener::Handler& installed() {
    static AppLinkOpener::Handler handler;
    return handler;
}

} // namespace

bool AppLinkOpener::open(const QString& link) {
    if (LinkComponents::schemeOf(link) != QLatin1String(appLinkScheme))
        return false;
    if (const auto& handler = installed())
        return handler(link);
    // The link is already percent-encoded (widgetLink escapes all but unreserved characters).
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

void AppLinkOpener::setHandler(Handler handler) {
    installed() = std::move(handler);
}

} // namespace nolvar
