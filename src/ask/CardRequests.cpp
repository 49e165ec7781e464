/*
 * Builds the requests behind an action card and runs them through the session's Writes.
 */
#include "ask/CardRequests.h"

#include "session/Writes.h"

namespace nolvar::CardRequests {

// Not a coroutine: the strings and the map are read before it returns, so references are enough.
QCoro::Task<Result<JSON>> decide(Writes& writes, const QString& cardId, const QString& chatId,
                                 const QString& action, const QMap<QString, QString>& values) {
    JSON payload = JSON::object({});
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        payload.set(it.key(), JSON(it.value()));
    JSON body = JSON::object({{QStringLiteral("id"), cardId},
                              {QStringLiteral("action"), action},
                              {QStringLiteral("chat"), chatId}});
    body.set(QStringLiteral("payload"), payload);
    return writes.run(writes.api().post(QStringLiteral("/api/ask/card"), std::move(body)));
}

// The ids come by value because a coroutine may resume after the caller's strings are gone; its
// own copies live in its frame.
QCoro::Task<Result<JSON>> undo(Writes& writes, QString undoId, QString chatId) {
    const QString segment = API::segment(undoId);
    if (segment.isEmpty())
        co_return Cancelled{};
    auto call = writes.run(writes.api().post(QStringLiteral("/api/undo/") + segment,
                                             JSON::object({{QStringLiteral("chat"), chatId}})));
    co_return co_await std::move(call);
}

} // namespace nolvar::CardRequests
