#pragma once

#include "platform/BrowserOpener.h"

#include <QList>
#include <QUrl>

namespace nolvar::test {

// Plays the user's browser for as long as it lives: every page the app opens is recorded instead of shown.
class BrowserPlayer {
public:
    BrowserPlayer() {
        BrowserOpener::setHandler([this](const QUrl& url) {
            opened.append(url);
            return opens;
        });
    }
    ~BrowserPlayer() { BrowserOpener::setHandler({}); }

    BrowserPlayer(const BrowserPlayer&) = delete;
    BrowserPlayer& operator=(const BrowserPlayer&) = delete;

    // The pages opened so far, oldest first.
    QList<QUrl> opened;
    // What the browser answers: false plays a computer on which no browser can be started.
    bool opens = true;
};

} // namespace nolvar::test
