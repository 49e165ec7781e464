/*
 * Builds the welcome card's requests: a read through the caller's API, and a settings change
 * through the session's own.
 */
#include "session/WelcomeRequests.h"

#include "client/Reading.h"
#include "session/Writes.h"

namespace nolvar::WelcomeRequests {

QCoro::Task<Result<JSON>> connectors(const API& api) {
    // The task is handed back unawaited, so the caller sees any failure in its Result.
    return api.get(QStringLiteral("/api/connectors"));
}

JSONArray connectorsOf(const JSON& reply) {
    return readList(reply["connectors"]);
}

QCoro::Task<Result<JSON>> finish(Writes& writes, const QString& personalSpace) {
    const JSON body = JSON::object({{QStringLiteral("welcome"), JSON(QStringLiteral("done"))}});
    return writes.run(writes.api().put(QStringLiteral("/api/settings"), body, personalSpace));
}

} // namespace nolvar::WelcomeRequests
