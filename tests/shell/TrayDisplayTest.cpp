// The tray icon on a real X server: a tray (an XEmbed system tray, as most panels offer) that starts after
// the app still receives the app's icon.

#include "session/AppModel.h"
#include "shell/ShellHooks.h"
#include "shell/TrayMenu.h"
#include "support/Await.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace nolvar;
using namespace nolvar::test;

namespace {

xcb_atom_t atom(xcb_connection_t* x, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

// A system tray of the XEmbed kind on its own connection: it takes the tray selection, announces itself as
// trays do and counts the icons that ask to dock.
class XembedTray {
public:
    XembedTray() : m_x(xcb_connect(nullptr, &m_screenNumber)) {}
    ~XembedTray() { xcb_disconnect(m_x); }

    bool start() {
        if (xcb_connection_has_error(m_x))
            return false;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_x));
        for (int i = 0; i < m_screenNumber; ++i)
            xcb_screen_next(&screens);
        xcb_screen_t* screen = screens.data;
        m_window = xcb_generate_id(m_x);
        xcb_create_window(m_x, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const std::string selectionName = "_NET_SYSTEM_TRAY_S" + std::to_string(m_screenNumber);
        const xcb_atom_t selection = atom(m_x, selectionName.c_str());
        m_opcode = atom(m_x, "_NET_SYSTEM_TRAY_OPCODE");
        xcb_set_selection_owner(m_x, m_window, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = screen->root;
        manager.type = atom(m_x, "MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = m_window;
        xcb_send_event(m_x, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&manager));
        xcb_flush(m_x);
        return true;
    }

    // Reads what arrived; the number of dock requests so far.
    int dockRequests() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_x)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                // SYSTEM_TRAY_REQUEST_DOCK is opcode 0.
                if (message->type == m_opcode && message->data.data32[1] == 0)
                    ++m_docks;
            }
            std::free(event);
        }
        return m_docks;
    }

private:
    int m_screenNumber = 0;
    xcb_connection_t* m_x;
    xcb_window_t m_window = 0;
    xcb_atom_t m_opcode = xcb_atom_t(XCB_ATOM_NONE);
    int m_docks = 0;
};

} // namespace

TEST(TrayDisplay, TheIconDocksInATrayThatStartsAfterTheApp) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    AppModel model;
    ShellHooks hooks;
    TrayMenu tray(model, hooks, [] {});
    EXPECT_FALSE(tray.showInTray()) << "a tray was already there";

    XembedTray host;
    ASSERT_TRUE(host.start());
    EXPECT_TRUE(spinUntil([&] { return host.dockRequests() > 0; }, 10000)) << "the icon never asked to dock";
}
