#pragma once

#include "app/Sweep.h"
#include "settings/SettingsScreen.h"

namespace nolvar::test {

// The settings tab shown, when it is a T.
template <typename T> T* tab(Sweep& s) {
    auto* screen = s.shownScreen<SettingsScreen>();
    return screen ? qobject_cast<T*>(screen->tabView()) : nullptr;
}

} // namespace nolvar::test
