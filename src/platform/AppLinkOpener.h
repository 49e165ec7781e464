#pragma once

#include <QString>

#include <functional>

namespace nolvar {

// Opens the app's own links (tesquaar:) through the desktop, which hands them to the app's scheme handler:
// a running app takes them over its single-instance socket, otherwise the app starts with the link. Any
// other scheme is refused, so nothing else is ever handed to whatever program claims it.
class AppLinkOpener {
public:
    using Handler = std::function<bool(const QString&)>;

    // False for another scheme, or when the desktop could not take the link.
    static bool open(const QString& link);

    // Tests play the desktop; an empty handler restores the system's.
    static void setHandler(Handler handler);
};

} // namespace nolvar
