#include "platform/BrowserOpener.h"

#include <QDesktopServices>

namespace nolvar {

bool BrowserOpener::open(const QUrl& url) {
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace nolvar
