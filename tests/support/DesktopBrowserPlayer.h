#pragma once

#include "platform/BrowserOpener.h"
#include "support/BrowserPlayer.h"

namespace nolvar::test {

// Plays the browser for the whole app for as long as it lives: every page the desktop's opener would show
// (sign-in, service pages, updates) is recorded instead.
class DesktopBrowserPlayer : public BrowserPlayer {
public:
    DesktopBrowserPlayer() { BrowserOpener::setHandler(opener()); }
    ~DesktopBrowserPlayer() { BrowserOpener::setHandler({}); }
};

} // namespace nolvar::test
