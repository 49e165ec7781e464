#pragma once

#include <QUrl>

#include <functional>

namespace nolvar {

// Opens a web page in the user's browser; false when no browser took it. The session opens pages only
// through one of these, which the app hands it (the platform's BrowserOpener); tests hand their own.
using PageOpener = std::function<bool(const QUrl& page)>;

} // namespace nolvar
