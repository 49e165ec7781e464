#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

namespace nolvar {

// The application windows on an X screen, front to back, as the region picker needs them: shown, of the
// normal or dialog kind, with their frame on the root window in device pixels, their class name and owner
// process (0 when they name none). Read from the window manager's stacking list, or, with no window
// manager, from the root window's children. Empty without an X server.
struct X11Window {
    quint32 id = 0;
    QRect frame;
    QString app;
    qint32 pid = 0;
    friend bool operator==(const X11Window&, const X11Window&) = default;
};

struct X11Windows {
    static QList<X11Window> frontToBack();
    // The class name of the active window (the application in front); empty when none.
    static QString activeApp();
    // The icon a window carries (_NET_WM_ICON): of the sizes it offers, the smallest at least `side` pixels
    // wide, else the largest; null when it carries none.
    static QImage icon(quint32 window, int side);
    // Whether a system tray of the XEmbed kind runs: something owns the first screen's tray selection.
    static bool hasSystemTray();
    // Asks the window manager to keep a window on every desktop and off the task bar and the pager. Takes
    // effect when the window is next mapped, so it goes before every show: a withdrawn window loses its
    // states. Nothing without an X server.
    static void floatEverywhere(quint32 window);
    // The window a later launch asked for, with the startup id the desktop gave that launch. Before it is
    // mapped, the window carries the id, so the window manager gives it the launch's time (the user's
    // click in the browser) and lets it take the keys from the program in front.
    static void carryStartupId(quint32 window, const QByteArray& id);
    // Once mapped: asks the window manager to activate it at the launch's time, and ends the launch's
    // startup feedback (the busy pointer), as the launch showed no window of its own.
    static void activateForLaunch(quint32 window, const QByteArray& id);
};

} // namespace nolvar
