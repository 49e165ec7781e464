#pragma once

#include <QImage>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace nolvar {

// An application's picture as the desktop knows it: the Icon key of its desktop entry, found from the class
// of one of its windows, and the picture such a key names. (The icon a window carries itself comes from
// X11Windows::icon.)
struct AppIcon {
    // The Icon key of the desktop entry for a window class: the entry that names the class as its
    // StartupWMClass, else the entry whose file is named after the class, in any letter case; empty when
    // none. Reads the applications folders, so it runs off the main thread.
    static QString entryIcon(
        const QString& windowClass,
        const QStringList& folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation));
    // The picture of an Icon key, about `side` pixels: a file path as it stands, else the icon theme's, else
    // the shared pixmaps folder's; null when none. Main thread (the icon theme is not thread-safe).
    static QImage named(const QString& icon, int side);
};

} // namespace nolvar
