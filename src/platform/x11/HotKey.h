#pragma once

#include <QtGlobal>

#include <functional>

namespace nolvar {

// One system-wide Ctrl+Alt+key combination: a passive key grab on the X root window, taken for every
// combination of the lock keys (Caps, Num, Scroll) so that they never hide the key. Press and release run
// their actions on the main thread; the X server's detectable auto-repeat keeps a held key from turning
// into a train of taps, and a press of a key already down is dropped for the same reason.
//
// Without an X server (Wayland, offscreen) nothing can grab keys: registering fails and `registered`
// stays false. Main thread only.
class HotKey {
public:
    enum class Refusal {
        none,
        // Another client holds the combination.
        taken,
        // No X server to grab keys on.
        noGrab,
    };

    // `keysym` is an X keysym (0x20 space, 0x73 s); `id` tells the keys of this process apart.
    HotKey(quint32 keysym, quint32 id, std::function<void()> onPress, std::function<void()> onRelease);
    ~HotKey();
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    void registerKey();
    void unregisterKey();

    bool registered() const { return m_registered; }
    Refusal refusal() const { return m_refusal; }
    quint32 id() const { return m_id; }
    quint32 keysym() const { return m_keysym; }
    bool isDown() const { return m_down; }

    // Runs the action of an event of the key `id` (`press` true for a press); false when no registered key
    // of this process has that id. The X filter calls it; tests may too.
    static bool dispatch(quint32 id, bool press);

private:
    friend class HotKeyFilter;

    void handle(bool press);

    quint32 m_keysym;
    quint32 m_id;
    std::function<void()> m_onPress;
    std::function<void()> m_onRelease;
    bool m_registered = false;
    Refusal m_refusal = Refusal::none;
    bool m_down = false;
    quint8 m_keycode = 0;
};

} // namespace nolvar
