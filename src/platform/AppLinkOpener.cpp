#include "platform/AppLinkOpener.h"

#include "client/LinkComponents.h"
#include "platform/XdgOpen.h"

#include <QUrl>

namespace nolvar {

namespace {

AppLinkOpener::Handler& installed() {
    static AppLinkOpener::Handler handler;
    return handler;
}

} // namespace

QCoro::Task<bool> AppLinkOpener::open(QString link) {
    if (LinkComponents::schemeOf(link) != QLatin1String(appLinkScheme))
        co_return false;
    if (const auto& handler = installed())
        co_return handler(link);
    // The link is already percent-encoded (widgetLink escapes all but unreserved characters).
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        co_return false;
    // Without a program for the scheme, xdg-open would hand the link to a web browser instead.
    auto asking = XdgOpen::schemeHandler(QString::fromLatin1(appLinkScheme));
    const std::optional<QString> handler = co_await std::move(asking);
    if (handler && handler->isEmpty())
        co_return false;
    auto opening = XdgOpen::open(url);
    const bool opened = co_await std::move(opening);
    co_return opened;
}

void AppLinkOpener::setHandler(Handler handler) {
    installed() = std::move(handler);
}

} // namespace nolvar
