#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace nolvar {

// Opens the app's own links through the desktop, which hands them to the app's scheme handler: a running
// app takes them over its single-instance socket, otherwise the app starts with the link. The caller names
// the app's scheme; a link of any other scheme is refused, so nothing else is ever handed to whatever
// program claims it.
class AppLinkOpener {
public:
    using Handler = std::function<bool(const QString&)>;

    // False for a link that is not of `scheme`, when no program takes that scheme, or when the desktop could
    // not open the link (judged by how xdg-open ends).
    static QCoro::Task<bool> open(QString link, QString scheme);

    // Tests play the desktop; an empty handler restores the system's.
    static void setHandler(Handler handler);
};

} // namespace nolvar
