/*
 * Turns a hot-key state into the sentence shown under its row; notRegistered leaves the switch and
 * shares the closing return with any unlisted value.
 */
#include "settings/HotKeyStatus.h"

namespace nolvar {

QString HotKeyStatus::subLine(State state) {
    switch (state) {
    case State::works:
        return QStringLiteral("Ctrl+Alt+Space: hold to speak, or press to type.");
    case State::taken:
        return QStringLiteral("Another app uses Ctrl+Alt+Space.");
    case State::notRegistered:
        break;
    }
    return QStringLiteral("Ctrl+Alt+Space isn't set up on this computer.");
}

} // namespace nolvar

#include "moc_HotKeyStatus.cpp"
