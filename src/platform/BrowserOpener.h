#pragma once

#include <QUrl>

namespace nolvar {

// Opens web pages in the user's browser. Only http and https pages are ever handed on, since the system
// would pass any other scheme to whatever program claims it.
class BrowserOpener {
public:
    // False for another scheme, or when the page could not be handed to a browser.
    static bool open(const QUrl& url);
};

} // namespace nolvar
