#pragma once

#include "client/API.h"
#include "client/JSON.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

namespace nolvar {

class Writes;

// The requests of an action card the assistant proposes. They are the user's changes: made under the
// session's writes, they finish even when the chat is left, and a failure shows as a danger toast.
namespace CardRequests {

// POST /api/ask/card: the user's decision ("confirm" or "cancel") with the card's values.
QCoro::Task<Result<JSON>> decide(Writes& writes, const QString& cardId, const QString& chatId,
                                 const QString& action, const QMap<QString, QString>& values);
// POST /api/undo/<id> for the chat; nothing is sent for an empty id (a cancellation).
QCoro::Task<Result<JSON>> undo(Writes& writes, QString undoId, QString chatId);

} // namespace CardRequests

} // namespace nolvar
