// The ways out of the session's screens, of AppModel: what saves as it is left is saved, every change the
// user started ends said, sign-out and quit.

#include "session/AppModel.h"

#include "client/TokenStore.h"
#include "client/Track.h"
#include "session/ProfileCache.h"

#include <QCoreApplication>
#include <QPointer>

namespace nolvar {

void AppModel::leaveInput() {
    if (m_hold.leave)
        m_hold.leave();
}

QCoro::Task<bool> AppModel::saveBeforeLeaving(QString saying, int boundMs) {
    QPointer<AppModel> self(this);
    leaveInput();
    if (!m_writes.busy())
        co_return true;
    // Said for as long as it waits: a toast of its own that goes when the wait ends.
    const std::optional<QUuid> said = saying.isEmpty() ? std::nullopt : std::optional<QUuid>(say(saying));
    ++m_waitsForChanges;
    auto settled = m_writes.settled(boundMs);
    const bool saved = co_await std::move(settled);
    if (!self)
        co_return saved;
    --m_waitsForChanges;
    if (said)
        m_toasts.dismiss(*said);
    co_return saved;
}

QUuid AppModel::say(const QString& waiting) {
    Toasts::Toast toast;
    toast.text = waiting;
    m_toasts.show(toast);
    return toast.id;
}

QCoro::Task<> AppModel::signOut() {
    QPointer<AppModel> self(this);
    // One at a time: a second press while one waits changes nothing, and a sign-out that ends late never
    // takes the token of a sign-in made since.
    if (m_signingOut > 0 || m_quitting)
        co_return;
    // A refusal of the request below is this sign-out's own: the client's notice of it, which may arrive
    // while the keyring is still deleting the token, brings no toast.
    ++m_signingOut;
    const quint64 session = m_sessionSerial;
    // Said at once and until it is done: the wait may be long, and until then the app looks signed in.
    const QUuid said = say(QStringLiteral("Saving your changes and signing out…"));
    // What saves as it is left is saved, with every change under way, while the token is still stored: a
    // sign-out cancels none of them.
    auto saved = saveBeforeLeaving(QString(), -1);
    co_await std::move(saved);
    if (!self)
        co_return;
    if (sameSession(session)) {
        Track::flush();
        // The client has already reported a failure of this request; every failure is then ignored.
        const JSON empty = JSON::object({});
        const QString path = QStringLiteral("/api/auth/signout");
        co_await m_api.post(path, empty);
    }
    if (self && sameSession(session)) {
        co_await API::tokenStore().remove(TokenStore::deviceTokenKey);
        if (self && sameSession(session))
            signOutLocally();
    }
    if (!self)
        co_return;
    m_toasts.dismiss(said);
    --m_signingOut;
}

QCoro::Task<bool> AppModel::quit() {
    return quitAfterSaving(-1, true);
}

QCoro::Task<> AppModel::endSession() {
    auto quitting = quitAfterSaving(sessionEndBoundMs, false);
    co_await std::move(quitting);
}

QCoro::Task<bool> AppModel::quitAfterSaving(int boundMs, bool stayOnFailure) {
    QPointer<AppModel> self(this);
    if (m_quitting)
        co_return false;
    m_quitting = true;
    const quint64 failuresBefore = m_toasts.dangersShown();
    auto saved = saveBeforeLeaving(QStringLiteral("Saving your changes before Nolvar quits…"), boundMs);
    co_await std::move(saved);
    if (!self)
        co_return false;
    if (stayOnFailure && m_toasts.dangersShown() != failuresBefore) {
        m_quitting = false;
        co_return false;
    }
    // The user asked to be signed out: the next launch finds no token, whatever the service heard.
    if (m_signingOut > 0) {
        ProfileCache::remove();
        co_await API::tokenStore().remove(TokenStore::deviceTokenKey);
    }
    QCoreApplication::quit();
    if (self)
        m_quitting = false;
    co_return true;
}

} // namespace nolvar
