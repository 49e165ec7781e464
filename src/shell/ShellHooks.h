#pragma once

#include <functional>

namespace nolvar {

// What the shell asks of the quick-ask panel, screen keep and the séance controller, which arrive with
// their own subsystems. The app's engines fill these in when they are installed; until then the defaults
// of NolvarApp stand in (the panel's part opens the main window, as the panel does before it has started).
struct ShellHooks {
    // Shows the quick-ask panel.
    std::function<void()> showQuickAsk;
    // Starts keeping a region of the screen.
    std::function<void()> keep;
    // Stops the séance that is preparing or listening.
    std::function<void()> stopSeance;
};

} // namespace nolvar
