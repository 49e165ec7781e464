/*
 * Tells whether clear window pixels will be blended with the desktop, and cuts a window to its
 * shape where they won't. compositing() sorts by platform name and asks the X server only under
 * xcb. cut() asks anew on each call, so a manager that starts or stops counts from the next cut()
 * on.
 */
#include "design/WindowShape.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace nolvar::WindowShape {

namespace {

// A compositing manager owns the selection _NET_WM_CM_S<screen> of the screen it draws.
bool x11Compositing() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // The screen number follows the display name's last dot (":0.1"), 0 without one.
    const QByteArray display = qgetenv("DISPLAY");
    // The colon guards against dots in a host name: in "a.b:0" the last dot comes before the
    // colon, so the screen is 0.
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.lastIndexOf('.');
    const QByteArray screen = dot > colon ? display.mid(dot + 1) : QByteArray("0");
    const QByteArray name = "_NET_WM_CM_S" + screen;
    // The 1 asks for an existing atom only: a name nobody has interned gives no atom, so no
    // manager.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

} // namespace

bool compositing() {
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
    if (platform == QLatin1String("xcb"))
        return x11Compositing();
    return false;
}

bool cut(QWidget* window, const QPainterPath& shape) {
    if (!window)
        return false;
    if (compositing() || shape.isEmpty()) {
        if (!window->mask().isEmpty())
            window->clearMask();
        return false;
    }
    // A mask is made of whole pixels, so the cut edge isn't smoothed.
    window->setMask(QRegion(shape.toFillPolygon().toPolygon(), Qt::WindingFill));
    return true;
}

} // namespace nolvar::WindowShape
