/*
 * Reads and changes window properties over the X connection that Qt already holds. Each public
 * method fetches that connection first and returns an empty result, or does nothing, when there is
 * none. Reads go through small helpers that wait for the server's reply and turn a failed request
 * into an empty value, since a window can vanish at any moment. Methods that change something
 * queue their requests and flush at the end, because nothing later in them would push the requests
 * out.
 */
#include "platform/x11/X11Windows.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace nolvar {

namespace {

// xcb allocates replies with malloc, so they need free, not delete. A null reply is fine: the
// pointer is then empty and frees nothing.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> own(T* reply) {
    return Reply<T>(reply, &std::free);
}

// The connection belongs to Qt and must not be closed here.
xcb_connection_t* connection() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Only an atom the server knows, unless `make`: reading needs no new one, writing may.
xcb_atom_t atom(xcb_connection_t* c, const char* name, bool make = false) {
    auto reply = own(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, make ? 0 : 1, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// `max` counts 32-bit units, not bytes; a longer property is cut off there without notice.
QList<quint32> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                         quint32 max = 4096) {
    QList<quint32> values;
    if (property == XCB_ATOM_NONE)
        return values;
    auto reply =
        own(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, max), nullptr));
    // A property the window lacks still gets a reply, with format 0, so this test covers that case
    // as well as a failed request.
    if (!reply || reply->format != 32)
        return values;
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        values.append(data[i]);
    return values;
}

QString wmClass(xcb_connection_t* c, xcb_window_t window) {
    auto reply = own(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (!reply)
        return {};
    const QByteArray raw(static_cast<const char*>(xcb_get_property_value(reply.get())),
                         xcb_get_property_value_length(reply.get()));
    // "instance\0class\0": the class names the application.
    const QList<QByteArray> parts = raw.split('\0');
    // "term\0Term\0" splits into "term", "Term" and an empty tail, giving "Term". A value without
    // a nul has one part, which is used as it is.
    return parts.size() > 1 ? QString::fromUtf8(parts.at(1)) : QString::fromUtf8(parts.value(0));
}

// The first screen only; windows on other screens of the display are not looked at.
xcb_window_t rootOf(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

} // namespace

QList<X11Window> X11Windows::frontToBack() {
    QList<X11Window> windows;
    xcb_connection_t* c = connection();
    if (!c)
        return windows;
    const xcb_window_t root = rootOf(c);
    // This list runs from bottom to top, like the children in the fallback below, so the loop
    // further down walks it backwards to put the front window first.
    QList<quint32> stack = cardinals(c, root, atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (stack.isEmpty()) {
        // No window manager: the root's children, bottom to top.
        if (auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr))) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
                stack.append(children[i]);
        }
    }
    const xcb_atom_t typeAtom = atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t normal = atom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
    const xcb_atom_t dialog = atom(c, "_NET_WM_WINDOW_TYPE_DIALOG");
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        const xcb_window_t id = *it;
        auto attributes = own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
        // A missing reply means the window was closed after the list was read. Override-redirect
        // windows, such as menus and tooltips, bypass the window manager and are no application
        // windows.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->override_redirect)
            continue;
        const QList<quint32> types = cardinals(c, id, typeAtom, XCB_ATOM_ATOM, 16);
        // A window that states no type is kept; one that states types needs at least one of the
        // two wanted.
        if (!types.isEmpty() && !types.contains(normal) && !types.contains(dialog))
            continue;
        auto geometry = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
        // The geometry's own position is relative to the parent, which may be a window manager's
        // frame, so the window's corner (0, 0) is translated to root coordinates instead.
        auto placed =
            own(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr));
        if (!geometry || !placed)
            continue;
        const QList<quint32> pid = cardinals(c, id, pidAtom, XCB_ATOM_CARDINAL, 1);
        windows.append(X11Window{id, QRect(placed->dst_x, placed->dst_y, geometry->width, geometry->height),
                                 wmClass(c, id), pid.isEmpty() ? 0 : qint32(pid.first())});
    }
    return windows;
}

QString X11Windows::activeApp() {
    xcb_connection_t* c = connection();
    if (!c)
        return {};
    const QList<quint32> active = cardinals(c, rootOf(c), atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
    // The property can exist and hold 0 when no window is active.
    return active.isEmpty() || !active.first() ? QString() : wmClass(c, active.first());
}

QImage X11Windows::icon(quint32 window, int side) {
    xcb_connection_t* c = connection();
    if (!c || !window)
        return {};
    // Width, height and that many ARGB pixels, once per size; a few large icons at most.
    const QList<quint32> data =
        cardinals(c, window, atom(c, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, quint32(1) << 20);
    qsizetype best = -1;
    quint32 bestWidth = 0;
    for (qsizetype at = 0; at + 2 <= data.size();) {
        const quint32 w = data[at], h = data[at + 1];
        // Once a header is implausible or promises more pixels than remain, the start of the next
        // icon is unknown, so the scan stops and keeps the best icon so far. The product is taken
        // in the wider type so that it cannot wrap.
        if (w == 0 || h == 0 || w > 1024 || h > 1024 || qsizetype(w) * h > data.size() - at - 2)
            break;
        // With a side of 32 and widths 16, 64, 32, 48: 16 is taken as the first, 64 because it
        // fits, 32 because it is a smaller fit, and 48 is passed over. Only widths are compared.
        const bool fits = w >= quint32(side);
        const bool bestFits = best >= 0 && bestWidth >= quint32(side);
        // A size that fits beats one that does not; among those that fit the smaller wins, else the larger.
        if (best < 0 || (fits && !bestFits) || (fits && w < bestWidth) ||
            (!fits && !bestFits && w > bestWidth)) {
            best = at;
            bestWidth = w;
        }
        at += 2 + qsizetype(w) * h;
    }
    if (best < 0)
        return {};
    const int w = int(data[best]), h = int(data[best + 1]);
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Each value is already an ARGB pixel in QRgb's layout; the 2 skips the width and height.
        for (int x = 0; x < w; ++x)
            row[x] = data[best + 2 + qsizetype(y) * w + x];
    }
    return image;
}

bool X11Windows::hasSystemTray() {
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    const xcb_atom_t selection = atom(c, "_NET_SYSTEM_TRAY_S0");
    // If the server does not know the name, no client can own a selection by that name.
    if (selection == XCB_ATOM_NONE)
        return false;
    auto reply = own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

void X11Windows::floatEverywhere(quint32 window) {
    xcb_connection_t* c = connection();
    if (!c || !window)
        return;
    // Merged with what is there: the toolkit adds its own states (above others) when it maps the window.
    const xcb_atom_t state = atom(c, "_NET_WM_STATE", true);
    QList<quint32> states = cardinals(c, window, state, XCB_ATOM_ATOM);
    for (const char* name :
         {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t wanted = atom(c, name, true);
        if (wanted != XCB_ATOM_NONE && !states.contains(wanted))
            states.append(wanted);
    }
    // Replacing is right because the list already holds the earlier states, and a repeated call
    // adds no duplicates.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                        states.constData());
    // The window manager convention for "on all desktops", not a desktop number.
    const quint32 everyDesktop = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_DESKTOP", true), XCB_ATOM_CARDINAL,
                        32, 1, &everyDesktop);
    xcb_flush(c);
}

namespace {

// The time in a startup id ("…_TIME<server time>"); the current time when it names none.
xcb_timestamp_t launchTime(const QByteArray& id) {
    const qsizetype at = id.lastIndexOf("_TIME");
    bool ok = false;
    // "app-7_TIME12345" gives 12345. Without the marker, or with anything but a number after it,
    // `ok` stays or becomes false and the current time is used.
    const uint time = at < 0 ? 0 : id.mid(at + 5).toUInt(&ok);
    return ok ? xcb_timestamp_t(time) : xcb_timestamp_t(XCB_CURRENT_TIME);
}

// A startup notification's value, quoted when it holds what would end it.
QByteArray startupValue(const QByteArray& value) {
    if (!value.contains(' ') && !value.contains('"') && !value.contains('\\'))
        return value;
    QByteArray quoted = value;
    // Backslashes are doubled first; the other way round, those just added before the quotes would
    // be doubled too. a"b becomes "a\"b".
    quoted.replace("\\", "\\\\").replace("\"", "\\\"");
    return '"' + quoted + '"';
}

} // namespace

void X11Windows::carryStartupId(quint32 window, const QByteArray& id) {
    xcb_connection_t* c = connection();
    if (!c || !window || id.isEmpty())
        return;
    // The length leaves out the terminating nul, as the property carries its own size.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_STARTUP_ID", true),
                        atom(c, "UTF8_STRING", true), 8, uint32_t(id.size()), id.constData());
    xcb_flush(c);
}

void X11Windows::activateForLaunch(quint32 window, const QByteArray& id) {
    xcb_connection_t* c = connection();
    if (!c || !window || id.isEmpty())
        return;
    const xcb_window_t root = rootOf(c);
    xcb_client_message_event_t activate{};
    activate.response_type = XCB_CLIENT_MESSAGE;
    activate.format = 32;
    activate.window = window;
    activate.type = atom(c, "_NET_ACTIVE_WINDOW", true);
    // Asked by an application, at the time of the user's click that started the launch.
    activate.data.data32[0] = 1;
    activate.data.data32[1] = launchTime(id);
    activate.data.data32[2] = XCB_NONE;
    // Sent to the root window with these masks so that the window manager, which listens there for
    // such requests, receives it.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&activate));

    // "remove: ID=…", nul-ended, in pieces of 20 bytes: the first one of the message's own type.
    const QByteArray message = "remove: ID=" + startupValue(id) + '\0';
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN", true);
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO", true);
    // A 30-byte id that needs no quotes makes 11 + 30 + 1 = 42 bytes, sent as pieces of 20, 20 and
    // 2.
    for (qsizetype from = 0; from < message.size(); from += 20) {
        // Zeroed on each turn, so the unused end of a short last piece is nul bytes and not
        // leftovers.
        xcb_client_message_event_t piece{};
        piece.response_type = XCB_CLIENT_MESSAGE;
        piece.format = 8;
        piece.window = window;
        piece.type = from == 0 ? begin : more;
        const QByteArray part = message.mid(from, 20);
        std::memcpy(piece.data.data8, part.constData(), size_t(part.size()));
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&piece));
    }
    xcb_flush(c);
}

} // namespace nolvar
