#include "platform/BrowserOpener.h"

#include "platform/XdgOpen.h"

namespace nolvar {

QCoro::Task<bool> BrowserOpener::open(QUrl url) {
    // Only web pages with a host reach the browser: never a local file, another scheme or a bare path.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) ||
        url.host().isEmpty())
        co_return false;
    auto opening = XdgOpen::open(url);
    const bool opened = co_await std::move(opening);
    co_return opened;
}

} // namespace nolvar
