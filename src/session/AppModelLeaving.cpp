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
    QPointer<AppModel> self(this);
    // A second Quit while one waits starts nothing: the window brings the wait forward.
    if (m_quitting)
        co_return false;
    m_quitting = true;
    const quint64 serial = ++m_quitSerial;
    // Only a failure of what the Quit waits for keeps the app: a danger said about something else does not.
    const quint64 failuresBefore = m_writes.failures();
    leaveInput();
    if (m_writes.busy()) {
        m_quitSaid = say(QStringLiteral("Saving your changes before Nolvar quits…"));
        setQuitWaits(true);
        auto saved = saveBeforeLeaving(QString(), -1);
        co_await std::move(saved);
        if (!self)
            co_return false;
        // Called off, or the app ended another way meanwhile (Quit anyway, the session's end).
        if (serial != m_quitSerial)
            co_return m_endedSerial > serial;
        setQuitWaits(false);
        // The session's end ends the app whatever failed.
        if (m_writes.failures() != failuresBefore && !m_endingSession) {
            m_quitting = false;
            // Said after the failure itself, so that the user reads why the app is still here.
            m_toasts.present(
                QStringLiteral("Nolvar didn't quit: a change wasn't saved. Try it again, or quit "
                               "again to leave it."));
            co_return false;
        }
    }
    auto ended = endApp();
    co_await std::move(ended);
    co_return true;
}

void AppModel::quitNow() {
    if (!m_quitWaits || m_ending)
        return;
    endApp();
}

void AppModel::keepRunning() {
    if (!m_quitWaits || m_ending || m_endingSession)
        return;
    ++m_quitSerial;
    m_quitting = false;
    setQuitWaits(false);
}

void AppModel::setQuitWaits(bool waits) {
    if (!waits && m_quitSaid) {
        m_toasts.dismiss(*m_quitSaid);
        m_quitSaid.reset();
    }
    if (m_quitWaits == waits)
        return;
    m_quitWaits = waits;
    emit quitWaitsChanged();
}

QCoro::Task<> AppModel::endSession() {
    QPointer<AppModel> self(this);
    if (m_endingSession || m_ending)
        co_return;
    // The session will not wait, whatever else waits (a Quit of the user's with the service stalled).
    m_endingSession = true;
    const quint64 serial = m_quitSerial;
    const bool userWaits = m_quitting;
    m_quitting = true;
    auto saved =
        saveBeforeLeaving(userWaits ? QString() : QStringLiteral("Saving your changes before Nolvar quits…"),
                          sessionEndBoundMs);
    co_await std::move(saved);
    // The user's Quit ended the app first.
    if (!self || m_ending || m_endedSerial > serial)
        co_return;
    auto ended = endApp();
    co_await std::move(ended);
}

QCoro::Task<> AppModel::endApp() {
    QPointer<AppModel> self(this);
    if (m_ending)
        co_return;
    m_ending = true;
    m_quitting = true;
    // Every wait for the end is over: none ends the app again.
    m_endedSerial = ++m_quitSerial;
    setQuitWaits(false);
    // The user asked to be signed out: the next launch finds no token, whatever the service heard.
    if (m_signingOut > 0) {
        ProfileCache::remove();
        co_await API::tokenStore().remove(TokenStore::deviceTokenKey);
        if (!self)
            co_return;
    }
    QCoreApplication::quit();
    // Ending is the event loop's: until it does (a test's loop goes on), the app takes a Quit afresh.
    m_ending = false;
    m_endingSession = false;
    m_quitting = false;
}

} // namespace nolvar
