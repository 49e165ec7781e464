#pragma once

#include <functional>

namespace nolvar {

class AppModel;

// What the shell asks of the quick-ask panel, screen keep and the séance controller, which arrive with
// their own subsystems. The app fills these in when it registers them; until then the defaults of
// NolvarApp stand in (the panel's part opens the main window, as the panel does before it has started).
struct ShellHooks {
    // Shows the quick-ask panel.
    std::function<void()> showQuickAsk;
    // Starts quick ask with the app model after the boot; acts only the first time.
    std::function<void(AppModel&)> startQuickAsk;
    // Starts keeping a region of the screen.
    std::function<void()> keep;
    // Holds or drops the screen-keep hot key.
    std::function<void(bool)> setKeepEnabled;
    // Stops the séance that is preparing or listening.
    std::function<void()> stopSeance;
};

} // namespace nolvar
