/*
 * Posts a card's confirm, cancel or undo and reports the end as one signal, settled or refused.
 * Each public call refuses at once when the writes are gone, else builds a JSON body and starts a
 * free coroutine that waits for the reply. The coroutine watches this object through a QPointer,
 * so the reply may come after the object is destroyed.
 */
#include "ask/model/CardDecision.h"

#include "client/API.h"
#include "client/JSON.h"
#include "session/Writes.h"

#include <QCoroTask>

namespace nolvar {

namespace {

// The arguments are taken by value: the coroutine goes on after decide has returned, when
// references to its locals would dangle.
QCoro::Task<> decideCard(QPointer<CardDecision> self, QPointer<Writes> writes, QString action, JSON body) {
    auto call = writes->run(writes->api().post(QStringLiteral("/api/ask/card"), std::move(body)));
    const Result<JSON> reply = co_await std::move(call);
    if (!self)
        co_return;
    if (reply.ok()) {
        if (action == QLatin1String("confirm"))
            emit self->settled(QStringLiteral("done"), (*reply)["text"].text(), (*reply)["undo_id"].text());
        else
            emit self->settled(QStringLiteral("off"), QString(), QString());
        co_return;
    }
    const Failure& failure = reply.failure();
    // A cancelled call is ruled out before its error is read. A 409 settles as off even when the
    // action was confirm; a 500, say, or a cancelled call falls through to refused.
    if (!failure.isCancelled() && failure.error().status() == 409) {
        emit self->settled(QStringLiteral("off"), QString(), QString());
        co_return;
    }
    emit self->refused();
}

QCoro::Task<> undoCard(QPointer<CardDecision> self, QPointer<Writes> writes, QString path, JSON body) {
    auto call = writes->run(writes->api().post(path, std::move(body)));
    const Result<JSON> reply = co_await std::move(call);
    if (!self)
        co_return;
    if (reply.ok())
        emit self->settled(QStringLiteral("undone"), QStringLiteral("Undone"), QString());
    else
        emit self->refused();
}

} // namespace

CardDecision::CardDecision(Writes& writes, QString cardId, QString chatId, QObject* parent)
    : QObject(parent), m_writes(&writes), m_cardId(std::move(cardId)), m_chatId(std::move(chatId)) {}

void CardDecision::decide(const QString& action, const QMap<QString, QString>& values) {
    if (!m_writes) {
        emit refused();
        return;
    }
    JSON payload = JSON::object({});
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        payload.set(it.key(), JSON(it.value()));
    JSON body = JSON::object({{QStringLiteral("id"), m_cardId},
                              {QStringLiteral("action"), action},
                              {QStringLiteral("chat"), m_chatId}});
    body.set(QStringLiteral("payload"), payload);
    decideCard(QPointer<CardDecision>(this), m_writes, action, std::move(body));
}

void CardDecision::undo(const QString& undoId) {
    const QString segment = API::segment(undoId);
    // An empty segment would leave the path as a bare /api/undo/ that names nothing to undo.
    if (segment.isEmpty() || !m_writes) {
        emit refused();
        return;
    }
    undoCard(QPointer<CardDecision>(this), m_writes, QStringLiteral("/api/undo/") + segment,
             JSON::object({{QStringLiteral("chat"), m_chatId}}));
}

} // namespace nolvar
