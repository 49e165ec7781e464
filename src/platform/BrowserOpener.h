#pragma once

#include <QCoroTask>
#include <QUrl>

namespace nolvar {

// Opens web pages in the user's browser. Only http and https pages are ever handed on, since the system
// would pass any other scheme to whatever program claims it.
class BrowserOpener {
public:
    // False for another scheme, or when no browser took the page (judged by how xdg-open ends).
    static QCoro::Task<bool> open(QUrl url);
};

} // namespace nolvar
