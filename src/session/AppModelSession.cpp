// Start-up, profile, sign-in and sign-out of AppModel.

#include "session/AppModel.h"

#include "client/AppInfo.h"
#include "client/Notices.h"
#include "client/OffThread.h"
#include "client/TokenStore.h"
#include "client/Track.h"
#include "session/CalendarPort.h"
#include "session/ProfileCache.h"
#include "session/WidgetFeedPort.h"

#include <QPointer>

#include <utility>

namespace nolvar {

namespace {

// Replies with at least this many chats are read off the main thread.
constexpr qsizetype readAsideChats = 2000;

QCoro::Task<bool> tokenStored() {
    const std::optional<QString> token = co_await API::tokenStore().read(TokenStore::deviceTokenKey);
    co_return token && !token->isEmpty();
}

// The chats of a recents reply: an array, or the JSON text of one; anything else is no chats.
JSON::Array chatsOf(const JSON& reply) {
    const JSON chats = reply.isObject() ? reply.member(QStringLiteral("chats")) : JSON();
    if (chats.isArray())
        return chats.arrayValue();
    if (chats.isString()) {
        const JSON parsed = JSON::parse(chats.stringValue());
        if (parsed.isArray())
            return parsed.arrayValue();
    }
    return {};
}

} // namespace

QCoro::Task<> AppModel::boot() {
    QPointer<AppModel> self(this);
    const bool stored = co_await tokenStored();
    if (!self)
        co_return;
    if (!stored) {
        setPhase(Phase::signedOut);
        co_return;
    }
    if (const std::optional<QByteArray> cached = ProfileCache::read()) {
        if (std::optional<Me> me = Me::from(JSON::parse(*cached))) {
            setMe(std::move(me));
            setPhase(Phase::signedIn);
            afterProfile();
        }
    }

    co_await refresh();
    if (!self)
        co_return;
    if (!m_me) {
        const bool still = co_await tokenStored();
        if (!self)
            co_return;
        setPhase(still ? Phase::signedIn : Phase::signedOut);
    } else {
        co_await loadRecents();
        if (!self)
            co_return;
    }

    co_await m_calendar->start();
    if (!self)
        co_return;
    if (m_phase == Phase::signedIn)
        m_feed->startWidgetFeed(this);
}

QCoro::Task<> AppModel::refresh() {
    QPointer<AppModel> self(this);
    const quint64 session = m_sessionSerial;
    const QString path = QStringLiteral("/api/me");
    const Result<JSON> reply = co_await m_api.get(path);
    if (!self || !sameSession(session))
        co_return;
    if (!reply) {
        if (!reply.cancelled() && reply.error().kind() == APIError::Case::signedOut)
            signOutLocally();
        co_return;
    }
    std::optional<Me> me = Me::from(*reply);
    if (!me)
        co_return;
    setMe(std::move(me));
    setPhase(Phase::signedIn);
    ProfileCache::write(reply->encoded());
    afterProfile();
}

void AppModel::afterProfile() {
    Track::setConsent(m_me ? m_me->account.analytics : QString());
    if (m_phase != Phase::signedIn || Track::shared().consent() != QLatin1String("yes"))
        return;
    if (!m_opened) {
        setOpened(true);
        Track::event(QStringLiteral("app_opened"),
                     JSONObject{{QStringLiteral("system"), systemVersionLabel()}});
    }
    Track::screen(m_place.route());
}

QCoro::Task<> AppModel::loadRecents() {
    QPointer<AppModel> self(this);
    const quint64 session = m_sessionSerial;
    // The chats of the space shown when they were asked for: a list that comes after a switch to another
    // space is not that space's.
    const QString space = m_me ? m_me->workspace.id : QString();
    const auto sameSpace = [&] { return (m_me ? m_me->workspace.id : QString()) == space; };
    const QString path = QStringLiteral("/api/chats");
    Result<JSON> reply = co_await m_api.get(path);
    if (!self || !sameSession(session) || !reply || !sameSpace())
        co_return;
    auto read = [](JSON json) {
        QList<ChatSummary> recents;
        const JSON::Array chats = chatsOf(json);
        recents.reserve(qsizetype(chats.size()));
        for (const JSON& chat : chats)
            recents.append(ChatSummary::from(chat));
        return recents;
    };
    // A long list is read (and its JSON let go) on a worker thread, so that the window stays responsive.
    const bool aside = reply->isObject() && reply->member(QStringLiteral("chats")).isArray() &&
                       reply->member(QStringLiteral("chats")).arrayValue().size() >= readAsideChats;
    QList<ChatSummary> recents;
    if (aside) {
        // A named awaiter: GCC 12 destroys a temporary one holding a lambda twice.
        auto reading = offThread(
            [read, json = std::move(*reply)]() mutable { return read(std::exchange(json, JSON())); });
        recents = co_await reading;
        if (!self || !sameSession(session) || !sameSpace())
            co_return;
    } else {
        recents = read(*reply);
    }
    setRecents(std::move(recents));
    m_feed->publishGlanceChats(m_recents);
}

QCoro::Task<std::optional<Door::Error>> AppModel::signIn() {
    QPointer<AppModel> self(this);
    auto call = Door::signIn(&m_sheet);
    if (std::optional<Door::Error> failure = co_await std::move(call))
        co_return failure;
    if (!self)
        co_return std::nullopt;
    co_await refresh();
    if (!self)
        co_return std::nullopt;
    if (!m_me)
        co_return Door::Error(Door::Refusal::failed);

    followUp(Place::chat());
    co_await loadRecents();
    if (!self)
        co_return std::nullopt;
    co_await m_calendar->start();
    if (!self)
        co_return std::nullopt;
    m_feed->startWidgetFeed(this);
    co_return std::nullopt;
}

void AppModel::signOutLocally() {
    // Every request of the session ends here; a reply past its cancellation finds a new session.
    ++m_sessionSerial;
    m_sessionScope->cancel();
    m_writes.cancel();
    // Only a connector's flow: the sign-in flow waits on the same sheet while nobody is signed in.
    if (m_authorizing > 0)
        m_sheet.cancel();
    ProfileCache::remove();
    m_feed->stopWidgetFeed();
    setMe(std::nullopt);
    setRecents({});
    // The session's screens go with it: nothing waits for what they held, and a question about a change
    // that waited goes with its reason.
    m_aside.reset();
    setWaiting(std::nullopt);
    go(Place::chat(), {}, false);
    setPhase(Phase::signedOut);
    afterProfile();
    Notices::shared().post(Notices::sessionEnded);
}

QCoro::Task<Outcome<QString, Door::Error>> AppModel::authorizeConnector(QString id,
                                                                        std::optional<QString> space) {
    QPointer<AppModel> self(this);
    const quint64 session = m_sessionSerial;
    ++m_authorizing;
    auto flow = Door::connect(std::move(id), std::move(space), &m_sheet, m_api,
                              [self, session] { return self && self->sameSession(session); });
    Outcome<QString, Door::Error> outcome = co_await std::move(flow);
    if (!self)
        co_return Door::Error(Cancelled{});
    --m_authorizing;
    // A callback or reply that landed past the sign-out is dropped without a word.
    if (!sameSession(session))
        co_return Door::Error(Cancelled{});
    co_return outcome;
}

void AppModel::onNotice(const QString& name) {
    if (name != Notices::signedOut || m_phase != Phase::signedIn || m_signingOut > 0)
        return;
    signOutLocally();
    m_toasts.present(APIError::signedOutSentence());
}

} // namespace nolvar
