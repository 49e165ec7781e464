#include "platform/BrowserOpener.h"

#include <QDesktopServices>

namespace nolvar {

namespace {

BrowserOpener::Handler& installed() {
    static BrowserOpener::Handler handler;
    return handler;
}

} // namespace

bool BrowserOpener::open(const QUrl& url) {
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    if (const auto& handler = installed())
        return handler(url);
    return QDesktopServices::openUrl(url);
}

void BrowserOpener::setHandler(Handler handler) {
    installed() = std::move(handler);
}

} // namespace nolvar
