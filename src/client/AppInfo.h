#pragma once

#include <QString>

namespace nolvar {

// The app's short version, from the project version.
QString appShortVersion();
// "<short version> (<build>)", as in "0.1.0 (212)".
QString appVersionLabel();
// The running system's own pretty name, as in "Debian GNU/Linux 12 (bookworm)".
QString systemVersionLabel();
// The built-in default service origin.
QString defaultOrigin();

} // namespace nolvar
