#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

namespace nolvar {

// Opens a web page in the user's browser; answers false when no browser took it, which may be known only a
// while after the page was handed on. The app opens pages only through the one on AppModel, which it hands
// the platform's BrowserOpener; tests hand their own.
using PageOpener = std::function<QCoro::Task<bool>(const QUrl& page)>;

// What the user is told when no browser took a page.
inline QString noBrowserSentence() {
    return QStringLiteral("No web browser could be opened on this computer.");
}

// The opener's answer for the page; false at once without an opener.
inline QCoro::Task<bool> openThroughBrowser(const PageOpener& browser, QUrl page) {
    if (!browser)
        co_return false;
    auto opening = browser(page);
    const bool opened = co_await std::move(opening);
    co_return opened;
}

} // namespace nolvar
