/*
 * Runs the decisions and undos of many cards side by side, at most one request at a time for each
 * card. A request passes its guards, marks the card busy, waits in a coroutine for the reply and
 * ends in finish, which clears the mark and reports any outcome. A call stopped by the guards
 * returns without a signal. Decided cards stay recorded for the life of the object, undone ones
 * too.
 */
#include "ask/model/CardDecisions.h"

#include "client/API.h"
#include "session/Writes.h"

namespace nolvar {

void CardDecisions::setBusy(const QString& cardId, const QString& busy) {
    m_busy.insert(cardId, busy);
    emit busyChanged(cardId);
}

void CardDecisions::decide(const QString& cardId, const QString& chatId, const QString& action,
                           const QMap<QString, QString>& values) {
    if (!m_writes || !busy(cardId).isEmpty() || m_decided.contains(cardId))
        return;
    JSON payload = JSON::object({});
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        payload.set(it.key(), JSON(it.value()));
    JSON body = JSON::object({{QStringLiteral("id"), cardId},
                              {QStringLiteral("action"), action},
                              {QStringLiteral("chat"), chatId}});
    body.set(QStringLiteral("payload"), payload);
    // Marked before the task starts, since a QCoro task runs at once up to its first suspension: a
    // reply already there would reach finish first and leave the card busy for good.
    setBusy(cardId, action);
    decideTask(cardId, action, std::move(body));
}

QCoro::Task<> CardDecisions::decideTask(QString cardId, QString action, JSON body) {
    QPointer<CardDecisions> self(this);
    Writes* writes = m_writes;
    const QString failed = action == QLatin1String("confirm")
                               ? QStringLiteral("The action wasn't done.")
                               : QStringLiteral("The action wasn't called off.");
    auto call = writes->run(failed, writes->api().post(QStringLiteral("/api/ask/card"), std::move(body)));
    const Result<JSON> reply = co_await std::move(call);
    if (!self)
        co_return;
    // A confirm met by a 409 counts as gone, so it passes the check below and settles as off, with
    // no receipt. A cancelled call is no such answer and leaves the card undecided.
    const bool gone =
        !reply.ok() && !reply.failure().isCancelled() && reply.failure().error().status() == 409;
    if (!reply.ok() && !gone) {
        finish(cardId, std::nullopt);
        co_return;
    }
    // A card the service no longer holds is over as well: the decision is not offered again.
    m_decided.insert(cardId);
    if (reply.ok() && action == QLatin1String("confirm"))
        finish(cardId, Outcome{QStringLiteral("done"), (*reply)["text"].text(), (*reply)["undo_id"].text()});
    else
        finish(cardId, Outcome{QStringLiteral("off"), QString(), QString()});
}

void CardDecisions::finish(const QString& cardId, const std::optional<Outcome>& outcome) {
    // Whoever hears the outcome already finds the request over.
    QPointer<CardDecisions> self(this);
    m_busy.remove(cardId);
    if (outcome) {
        m_settling = cardId;
        emit settled(cardId, outcome->state, outcome->receipt, outcome->undoId);
        // A slot may have destroyed this object during the emit; m_settling must not be touched
        // then.
        if (!self)
            return;
        m_settling.clear();
    }
    // Sent without an outcome too, so that a view hears that a failed request is over.
    emit busyChanged(cardId);
}

void CardDecisions::undo(const QString& cardId, const QString& chatId, const QString& undoId) {
    const QString segment = API::segment(undoId);
    // m_decided is not asked here: a card confirmed through decide is in it, and may be undone.
    if (segment.isEmpty() || !m_writes || !busy(cardId).isEmpty())
        return;
    setBusy(cardId, QStringLiteral("undo"));
    undoTask(cardId, QStringLiteral("/api/undo/") + segment,
             JSON::object({{QStringLiteral("chat"), chatId}}));
}

QCoro::Task<> CardDecisions::undoTask(QString cardId, QString path, JSON body) {
    QPointer<CardDecisions> self(this);
    Writes* writes = m_writes;
    auto call =
        writes->run(QStringLiteral("The action wasn't undone."), writes->api().post(path, std::move(body)));
    const Result<JSON> reply = co_await std::move(call);
    if (!self)
        co_return;
    if (reply.ok())
        finish(cardId, Outcome{QStringLiteral("undone"), QStringLiteral("Undone"), QString()});
    else
        finish(cardId, std::nullopt);
}

} // namespace nolvar

#include "moc_CardDecisions.cpp"
