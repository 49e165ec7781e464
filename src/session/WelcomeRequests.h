#pragma once

#include "client/API.h"
#include "client/JSON.h"

#include <QCoroTask>
#include <QString>

namespace nolvar {

class Writes;

// The requests of the card that welcomes a new user.
namespace WelcomeRequests {

// GET /api/connectors, through the caller's API (the card's, so that the read ends with it).
QCoro::Task<Result<JSON>> connectors(const API& api);
// The connectors of that reply; none for any other shape.
JSONArray connectorsOf(const JSON& reply);
// Tells the service the welcome is done (PUT /api/settings in the personal space): the user's change, made
// under the session's writes, so it lands even when the card is gone; a failure shows as a danger toast.
QCoro::Task<Result<JSON>> finish(Writes& writes, const QString& personalSpace);

} // namespace WelcomeRequests

} // namespace nolvar
