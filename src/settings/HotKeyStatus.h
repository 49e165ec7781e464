#pragma once

#include <QObject>

namespace nolvar {

// What the device tab shows of the global hot key Ctrl+Alt+Space and how "Try it" opens the quick-ask panel.
// The hot-key layer plugs its own in; until then this default says the key is not registered and cannot show
// the panel.
class HotKeyStatus : public QObject {
    Q_OBJECT
public:
    enum class State {
        // Registered: the key works.
        works,
        // Another app holds the key.
        taken,
        // Nothing registered it (no hot-key layer, or a desktop without global keys).
        notRegistered,
    };

    using QObject::QObject;

    virtual State state() const { return State::notRegistered; }
    // "Try it": shows the panel, or the main window while signed out.
    virtual void show() {}

    // The row's second line for a state.
    static QString subLine(State state);

signals:
    void stateChanged();
};

} // namespace nolvar
