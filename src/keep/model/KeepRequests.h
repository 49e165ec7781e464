#pragma once

#include "client/API.h"
#include "client/JSON.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace nolvar {

class Writes;

// The requests of keeping a part of the screen in the Brain, free of widgets. They run under the session's
// writes: a keep finishes when the panel is gone, signing out cancels it, and a failure is told as a danger
// toast. Each call touches `writes` only before its first wait.
namespace KeepRequests {

// The timeout of the keep itself: the service reads the capture before it answers.
constexpr int keepTimeout = 120;

// POST /api/brain with the capture's entry, in the space `space` (empty for the personal one).
QCoro::Task<Result<JSON>> create(Writes& writes, JSON body, QString space);
// PUT the picture of entry `id`; when that fails the entry is removed again, so that no entry stays without
// its picture, and the upload's failure is told.
QCoro::Task<Result<JSON>> attachPicture(Writes& writes, QString id, QByteArray jpeg);
// DELETE /api/brain/<id>: a kept capture taken back. An empty id sends nothing (a cancellation).
QCoro::Task<Result<JSON>> remove(Writes& writes, QString id);

} // namespace KeepRequests

} // namespace nolvar
