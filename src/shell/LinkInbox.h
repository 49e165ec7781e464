#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace nolvar {

// Where app links and notification taps wait until the main window's start-up has installed their
// handlers: every link in arrival order, but only the last tap. Once installed, a handler is never removed;
// a later start-up replaces it. Main thread only.
class LinkInbox {
public:
    using TapHandler = std::function<void(const QString& action, const QVariantMap& userInfo)>;
    using URLHandler = std::function<void(const QString& link)>;

    struct Tap {
        QString action;
        QVariantMap userInfo;
        friend bool operator==(const Tap&, const Tap&) = default;
    };

    static LinkInbox& shared();

    // Runs the tap handler, or parks the tap in place of any tap already waiting.
    void deliverTap(const QString& action, const QVariantMap& userInfo);
    // Runs the link handler, or parks the link after those already waiting.
    void deliverURL(const QString& link);

    void installTapHandler(TapHandler handler);
    void installURLHandler(URLHandler handler);
    bool hasTapHandler() const { return bool(m_tapHandler); }
    bool hasURLHandler() const { return bool(m_urlHandler); }

    // Empties the slots and hands their contents over.
    std::optional<Tap> takePendingTap();
    QStringList takePendingURLs();

    // Drops handlers and waiting items; for tests.
    void reset();

private:
    TapHandler m_tapHandler;
    URLHandler m_urlHandler;
    std::optional<Tap> m_pendingTap;
    QStringList m_pendingURLs;
};

} // namespace nolvar
