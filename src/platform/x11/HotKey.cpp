#include "platform/x11/HotKey.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QList>

#include <xcb/xcb.h>
// xkb.h names a field "explicit"; C++ needs it renamed while the header is read.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <memory>

namespace nolvar {

namespace {

constexpr quint16 chord = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// Caps Lock, Num Lock and the usual Scroll Lock modifier: each combination of them is grabbed too.
constexpr quint16 lockMasks[] = {XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_5};
// The modifiers that must match exactly on a press; the lock masks are left out.
constexpr quint16 significant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

QList<HotKey*>& keys() {
    static QList<HotKey*> list;
    return list;
}

xcb_connection_t* keyConnection() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

QList<xcb_window_t> roots(xcb_connection_t* c) {
    QList<xcb_window_t> list;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
        list.append(it.data->root);
    return list;
}

QList<quint16> modifierSets() {
    QList<quint16> sets;
    for (int bits = 0; bits < 8; ++bits) {
        quint16 mods = chord;
        for (int i = 0; i < 3; ++i)
            if (bits & (1 << i))
                mods |= lockMasks[i];
        sets.append(mods);
    }
    return sets;
}

// The first keycode whose unshifted or shifted symbol of the first group is `keysym`; 0 when none.
quint8 keycodeOf(xcb_connection_t* c, quint32 keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto cookie = xcb_get_keyboard_mapping(c, xcb_keycode_t(first), quint8(count));
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_keyboard_mapping_reply(c, cookie, nullptr), &std::free);
    if (!reply)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int per = reply->keysyms_per_keycode;
    for (int k = 0; k < count; ++k)
        for (int col = 0; col < qMin(per, 2); ++col)
            if (syms[k * per + col] == keysym)
                return quint8(first + k);
    return 0;
}

// Asks the server to send no release for an auto-repeated key, so a held key gives one press and one
// release. Once per process.
void detectAutoRepeat(xcb_connection_t* c) {
    static bool done = false;
    if (done)
        return;
    done = true;
    auto use = xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION);
    std::free(xcb_xkb_use_extension_reply(c, use, nullptr));
    auto flags =
        xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
    std::free(xcb_xkb_per_client_flags_reply(c, flags, nullptr));
}

void ungrab(xcb_connection_t* c, quint8 keycode, const QList<quint16>& mods) {
    for (xcb_window_t root : roots(c))
        for (quint16 m : mods)
            xcb_ungrab_key(c, keycode, root, m);
    xcb_flush(c);
}

} // namespace

// Claims the key events of the grabbed combinations before Qt sees them (they arrive on the root window,
// which Qt has no window for).
class HotKeyFilter : public QAbstractNativeEventFilter {
public:
    static void install() {
        static HotKeyFilter* filter = nullptr;
        if (!filter && QCoreApplication::instance()) {
            filter = new HotKeyFilter;
            QCoreApplication::instance()->installNativeEventFilter(filter);
        }
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const quint8 kind = event->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        const bool press = kind == XCB_KEY_PRESS;
        for (HotKey* hotKey : keys()) {
            if (!hotKey->m_registered || hotKey->m_keycode != key->detail)
                continue;
            // A release counts whatever modifiers are still held: they may be let go first.
            if (press && (key->state & significant) != chord)
                continue;
            if (!press && !hotKey->m_down)
                continue;
            hotKey->handle(press);
            return true;
        }
        return false;
    }
};

HotKey::HotKey(quint32 keysym, quint32 id, std::function<void()> onPress, std::function<void()> onRelease)
    : m_keysym(keysym), m_id(id), m_onPress(std::move(onPress)), m_onRelease(std::move(onRelease)) {}

HotKey::~HotKey() {
    unregisterKey();
}

void HotKey::registerKey() {
    if (m_registered)
        return;
    m_refusal = Refusal::none;
    xcb_connection_t* c = keyConnection();
    if (!c) {
        m_refusal = Refusal::noGrab;
        return;
    }
    const quint8 keycode = keycodeOf(c, m_keysym);
    if (!keycode) {
        m_refusal = Refusal::noGrab;
        return;
    }
    detectAutoRepeat(c);
    const QList<quint16> mods = modifierSets();
    QList<xcb_void_cookie_t> cookies;
    for (xcb_window_t root : roots(c))
        for (quint16 m : mods)
            cookies.append(
                xcb_grab_key_checked(c, 1, root, m, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (const auto& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    if (refused) {
        // Another client holds one of the combinations: give back the ones we got.
        ungrab(c, keycode, mods);
        m_refusal = Refusal::taken;
        return;
    }
    m_keycode = keycode;
    m_registered = true;
    m_down = false;
    keys().append(this);
    HotKeyFilter::install();
}

void HotKey::unregisterKey() {
    keys().removeAll(this);
    if (!m_registered)
        return;
    m_registered = false;
    m_down = false;
    if (xcb_connection_t* c = keyConnection())
        ungrab(c, m_keycode, modifierSets());
    m_keycode = 0;
}

bool HotKey::dispatch(quint32 id, bool press) {
    for (HotKey* hotKey : keys()) {
        if (hotKey->m_id == id && hotKey->m_registered) {
            hotKey->handle(press);
            return true;
        }
    }
    return false;
}

void HotKey::handle(bool press) {
    if (press) {
        // An auto-repeated press of a key already down.
        if (m_down)
            return;
        m_down = true;
        if (m_onPress)
            m_onPress();
    } else {
        if (!m_down)
            return;
        m_down = false;
        if (m_onRelease)
            m_onRelease();
    }
}

} // namespace nolvar
