// Profile changes, consent, workspaces and the recent chats' rename and delete, of AppModel.

#include "session/AppModel.h"

#include "session/ProfileCache.h"

#include "client/NextEmission.h"

#include <QCoroSignal>
#include <QPointer>

#include <algorithm>

namespace nolvar {

void AppModel::takeProfile(const Me& me, const JSON& reply) {
    setMe(me);
    ProfileCache::write(reply.encoded());
    afterProfile();
}

void AppModel::enterSpace(const JSON& space) {
    const QString id = space.member(QStringLiteral("id")).text();
    if (!m_me || id.isEmpty() || id == m_me->workspace.id)
        return;
    JSON raw = m_me->raw;
    JSON listed = raw.member(QStringLiteral("workspaces"));
    const JSON::Array& known = listed.arrayValue();
    if ((listed.isArray() || listed.isNull()) &&
        std::none_of(known.begin(), known.end(),
                     [&](const JSON& one) { return one.member(QStringLiteral("id")).text() == id; })) {
        listed.append(space);
        raw.set(QStringLiteral("workspaces"), listed);
    }
    raw.set(QStringLiteral("workspace"), space);
    if (const std::optional<Me> me = Me::from(raw))
        takeProfile(*me, raw);
}

QCoro::Task<std::optional<Failure>> AppModel::updateMe(JSON patch) {
    QPointer<AppModel> self(this);
    const quint64 session = m_sessionSerial;
    // A change of the profile outlives the view that asked for it and ends with the session.
    auto change = m_writes.api().patch(QStringLiteral("/api/me"), std::move(patch));
    const Result<JSON> reply = co_await std::move(change);
    if (!reply)
        co_return reply.failure();
    if (!self || !sameSession(session))
        co_return std::nullopt;
    if (const std::optional<Me> me = Me::from(*reply))
        takeProfile(*me, *reply);
    co_return std::nullopt;
}

QCoro::Task<std::optional<Failure>> AppModel::setAnalytics(QString consent, QString where) {
    const JSON patch =
        JSON::object({{QStringLiteral("analytics"), consent}, {QStringLiteral("where"), where}});
    co_return co_await updateMe(patch);
}

QCoro::Task<> AppModel::reloadAccount(quint64 picks) {
    QPointer<AppModel> self(this);
    const quint64 session = m_sessionSerial;
    // The space the profile names is shown from now on with a new chat, unless the user picked a place
    // while the change was on its way: the later pick stands, a chat of the space left shown as its own.
    setRecents({});
    if (picks == m_picks)
        followUp(Place::chat());
    co_await refresh();
    if (!self || !sameSession(session))
        co_return;
    co_await loadRecents();
}

QCoro::Task<> AppModel::switchWorkspace(QString id) {
    if (!m_me || id == m_me->workspace.id)
        co_return;
    // The switch replaces the screen, so it waits for what holds the user's input as a change of place does.
    if (held()) {
        request(PlaceChange{Place::chat(), {}, true, id, {}});
        co_return;
    }
    auto switching = postSwitch(id);
    co_await std::move(switching);
}

QCoro::Task<bool> AppModel::postSwitch(QString id, std::optional<quint64> since) {
    QPointer<AppModel> self(this);
    if (!m_me || id == m_me->workspace.id)
        co_return false;
    const quint64 session = m_sessionSerial;
    const quint64 picks = since.value_or(m_picks);
    ++m_switching;
    emit switchingSpaceChanged();
    // Ends the switch's wait, after the space it leaves the account in is shown.
    const auto landed = [&] {
        if (!self)
            return;
        --m_switching;
        emit switchingSpaceChanged();
    };
    // The space's screens go: what they save as they are left lands in the space it was typed in.
    auto saved = saveBeforeLeaving(QStringLiteral("Saving your changes…"), -1);
    co_await std::move(saved);
    if (!self || !sameSession(session)) {
        landed();
        co_return false;
    }
    const JSON body = JSON::object({{QStringLiteral("id"), id}});
    const QString path = QStringLiteral("/api/workspaces/switch");
    auto call = m_writes.api().post(path, body);
    const Result<JSON> reply = co_await std::move(call);
    if (!self || !sameSession(session)) {
        landed();
        co_return false;
    }
    if (!reply) {
        m_toasts.showError(reply.failure(), QStringLiteral("The workspace wasn't switched."));
        landed();
        co_return false;
    }
    // The account is in that space now, whatever becomes of the profile's reload.
    const JSON listed = m_me ? m_me->raw.member(QStringLiteral("workspaces")) : JSON();
    const auto space =
        std::find_if(listed.arrayValue().begin(), listed.arrayValue().end(),
                     [&](const JSON& one) { return one.member(QStringLiteral("id")).text() == id; });
    if (space != listed.arrayValue().end())
        enterSpace(*space);
    landed();
    co_await reloadAccount(picks);
    co_return true;
}

QCoro::Task<bool> AppModel::followWorkspace(QString id, quint64 picks) {
    QPointer<AppModel> self(this);
    const quint64 session = m_sessionSerial;
    auto switching = postSwitch(id, picks);
    const bool switched = co_await std::move(switching);
    if (!self || !sameSession(session) || switched)
        co_return switched;
    // Refused, or already there as the service moved the account itself: the app shows what it keeps.
    co_await reloadAccount(picks);
    co_return false;
}

QCoro::Task<std::optional<Failure>> AppModel::createWorkspace(QString name, QString handle) {
    QPointer<AppModel> self(this);
    const JSON body = JSON::object({{QStringLiteral("name"), name},
                                    {QStringLiteral("handle"), handle.isEmpty() ? JSON() : JSON(handle)}});
    const quint64 session = m_sessionSerial;
    const quint64 picks = m_picks;
    // The new workspace becomes the account's, so it is a switch and passes the same leave: what holds the
    // user's input is asked about first (kept, no workspace is made), and what saves as it is left is left,
    // and lands with all under way (a question a new chat is made for) in the space it was typed in.
    if (held()) {
        auto answer = std::make_shared<std::optional<bool>>();
        request(PlaceChange{Place::chat(), {}, true, {}, [answer](bool left) { *answer = left; }});
        while (self && sameSession(session) && !answer->has_value()) {
            NextEmission decided(this, &AppModel::waitingChanged);
            co_await decided;
        }
        if (!self || !sameSession(session) || !answer->value_or(false))
            co_return Failure(Cancelled{});
    }
    auto saved = saveBeforeLeaving(QStringLiteral("Saving your changes…"), -1);
    co_await std::move(saved);
    if (!self || !sameSession(session))
        co_return std::nullopt;
    const QString path = QStringLiteral("/api/workspaces");
    auto call = m_writes.api().post(path, body);
    const Result<JSON> reply = co_await std::move(call);
    if (!reply)
        co_return reply.failure();
    if (!self || !sameSession(session))
        co_return std::nullopt;
    // The new workspace is the account's current one.
    const JSON workspace = reply->isObject() ? reply->member(QStringLiteral("workspace")) : JSON();
    if (workspace.isObject())
        enterSpace(workspace);
    co_await reloadAccount(picks);
    if (!self || !sameSession(session))
        co_return std::nullopt;
    m_toasts.present((workspace.isObject() ? workspace.member(QStringLiteral("name")).text() : QString()) +
                     QStringLiteral(" is ready"));
    co_return std::nullopt;
}

QCoro::Task<bool> AppModel::renameChat(QString id, QString title) {
    QPointer<AppModel> self(this);
    // Without an identifier the request would name the whole collection.
    if (id.isEmpty())
        co_return false;
    const quint64 session = m_sessionSerial;
    const JSON body = JSON::object({{QStringLiteral("title"), title}});
    const QString path = QStringLiteral("/api/chats/") + API::segment(id);
    // Its failure is told as every change's is, named by the title sent, with the way back to it.
    auto call = m_writes.run(QString(), m_writes.api().patch(path, body));
    const Result<JSON> reply = co_await std::move(call);
    if (!self || !sameSession(session) || !reply)
        co_return false;
    QList<ChatSummary> recents = m_recents;
    const auto it =
        std::find_if(recents.begin(), recents.end(), [&](const ChatSummary& c) { return c.id == id; });
    if (it == recents.end())
        co_return true;
    const QString given = reply->isObject() ? reply->member(QStringLiteral("title")).text() : QString();
    it->title = given.isEmpty() ? title : given;
    setRecents(std::move(recents));
    co_return true;
}

QCoro::Task<> AppModel::deleteChat(QString id) {
    QPointer<AppModel> self(this);
    if (id.isEmpty())
        co_return;
    const quint64 session = m_sessionSerial;
    const QString path = QStringLiteral("/api/chats/") + API::segment(id);
    QString failed = QStringLiteral("The chat wasn't deleted.");
    for (const ChatSummary& chat : m_recents)
        if (chat.id == id && !chat.title.trimmed().isEmpty())
            failed = QStringLiteral("“%1” wasn't deleted.").arg(chat.title.trimmed());
    auto call = m_writes.api().del(path);
    const Result<JSON> reply = co_await std::move(call);
    if (!self || !sameSession(session))
        co_return;
    if (!reply) {
        m_toasts.showError(reply.failure(), failed);
        // A reply lost after the service deleted it: the sidebar shows what the service holds.
        auto reload = loadRecents();
        co_await std::move(reload);
        co_return;
    }
    QList<ChatSummary> recents = m_recents;
    recents.removeIf([&](const ChatSummary& c) { return c.id == id; });
    setRecents(std::move(recents));
    emit chatDeleted(id);
    if (m_place == Place::chat(id))
        followUp(Place::chat());
    m_toasts.present(QStringLiteral("Chat deleted"));
}

} // namespace nolvar
