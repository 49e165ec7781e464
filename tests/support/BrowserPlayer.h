#pragma once

#include "session/PageOpener.h"

#include <QList>
#include <QUrl>

namespace nolvar::test {

// Plays the user's browser: every page handed to its opener is recorded instead of shown.
class BrowserPlayer {
public:
    BrowserPlayer() = default;
    BrowserPlayer(const BrowserPlayer&) = delete;
    BrowserPlayer& operator=(const BrowserPlayer&) = delete;

    // The opener to hand to the app model or a sheet; it must not outlive the player.
    PageOpener opener() {
        return [this](const QUrl& url) -> QCoro::Task<bool> {
            opened.append(url);
            co_return opens;
        };
    }

    // The pages opened so far, oldest first.
    QList<QUrl> opened;
    // What the browser answers: false plays a computer on which no browser can be started.
    bool opens = true;
};

} // namespace nolvar::test
