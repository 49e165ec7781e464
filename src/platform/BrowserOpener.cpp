#include "platform/BrowserOpener.h"

#include <QDesktopServices>

namespace nolvar {

bool BrowserOpener::open(const QUrl& url) {
    // Only web pages with a host reach the browser: never a local file, another scheme or a bare path.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) ||
        url.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace nolvar
