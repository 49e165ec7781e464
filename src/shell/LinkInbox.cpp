/*
 * Passes links and notification taps to their handlers, or holds them while no handler is
 * installed.
 */
#include "shell/LinkInbox.h"

namespace nolvar {

LinkInbox& LinkInbox::shared() {
    static LinkInbox inbox;
    return inbox;
}

void LinkInbox::deliverTap(const QString& action, const QVariantMap& userInfo) {
    if (m_tapHandler) {
        m_tapHandler(action, userInfo);
        return;
    }
    // Overwrites a tap already waiting, whereas waiting links are kept in a list.
    m_pendingTap = Tap{action, userInfo};
}

void LinkInbox::deliverURL(const QString& link) {
    if (m_urlHandler) {
        m_urlHandler(link);
        return;
    }
    m_pendingURLs.append(link);
}

// Installing delivers nothing that waits: the caller must also call takePendingTap(), and
// takePendingURLs() for links.
void LinkInbox::installTapHandler(TapHandler handler) {
    m_tapHandler = std::move(handler);
}

void LinkInbox::installURLHandler(URLHandler handler) {
    m_urlHandler = std::move(handler);
}

std::optional<LinkInbox::Tap> LinkInbox::takePendingTap() {
    return std::exchange(m_pendingTap, std::nullopt);
}

QStringList LinkInbox::takePendingURLs() {
    return std::exchange(m_pendingURLs, {});
}

void LinkInbox::reset() {
    m_tapHandler = {};
    m_urlHandler = {};
    m_pendingTap.reset();
    m_pendingURLs.clear();
}

} // namespace nolvar
