#pragma once

#include <QUrl>

#include <functional>

namespace nolvar {

// Opens a web page in the user's browser; false when no browser took it. The app opens pages only through
// the one on AppModel, which it hands the platform's BrowserOpener; tests hand their own.
using PageOpener = std::function<bool(const QUrl& page)>;

} // namespace nolvar
