#include "platform/AppLinkOpener.h"

#include "platform/XdgOpen.h"

#include <QUrl>

namespace nolvar {

namespace {

AppLinkOpener::Handler& installed() {
    static AppLinkOpener::Handler handler;
    return handler;
}

} // namespace

QCoro::Task<bool> AppLinkOpener::open(QString link, QString scheme) {
    if (scheme.isEmpty() || !link.startsWith(scheme + QLatin1Char(':')))
        co_return false;
    if (const auto& handler = installed())
        co_return handler(link);
    // The caller's link is already percent-encoded.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        co_return false;
    // Without a program for the scheme, xdg-open would hand the link to a web browser instead.
    auto asking = XdgOpen::schemeHandler(scheme);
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
