#include "settings/HotKeyStatus.h"

namespace nolvar {

QString HotKeyStatus::subLine(State state) {
    switch (state) {
    case State::works:
        return QStringLiteral("⌃⌥Space: hold to speak, or press to type.");
    case State::taken:
        return QStringLiteral("Another app uses ⌃⌥Space.");
    case State::notRegistered:
        break;
    }
    return QStringLiteral("⌃⌥Space isn't set up on this computer.");
}

} // namespace nolvar
