#pragma once

#include "session/PageOpener.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace nolvar {

// Software updates, Linux style: the app never downloads or runs code. When the app's settings name an
// update feed (a small JSON document {"version": "...", "page": "https://..."} on https), "Check for
// updates…" reads it and, when it names a newer version, opens its download page in the browser.
// One shared instance, made on first use; main thread only.
class Updater : public QObject {
    Q_OBJECT
public:
    // `noBrowser`: a newer version was offered, but no browser took its page.
    enum class Outcome { upToDate, pageOpened, noBrowser, failed };
    // The longest feed read; a longer one fails the check.
    static constexpr qint64 feedLimit = 256 * 1024;

    static Updater& shared();

    // The feed from the setting settings::updateFeed: https, or http on a loopback host; none otherwise.
    static std::optional<QUrl> configuredFeed();
    // Whether the command is offered at all: a feed was named when the updater was made.
    bool hasController() const { return m_feed.has_value(); }
    // A check can be started now: there is a feed and no check is running.
    bool canCheck() const { return m_canCheck; }

    // Reads the feed; opens the download page of a newer version through `browser`.
    QCoro::Task<Outcome> checkForUpdates(PageOpener browser);

    // Whether `offered` is newer than `current` (dotted numbers).
    static bool isNewer(const QString& offered, const QString& current);

    // For tests: read the settings again.
    void reload();

signals:
    void canCheckChanged(bool canCheck);

private:
    Updater();
    void setCanCheck(bool canCheck);

    std::optional<QUrl> m_feed;
    bool m_canCheck = false;
};

} // namespace nolvar
