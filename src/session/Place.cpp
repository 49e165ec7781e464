/*
 * Turns a place into its route pattern and its hash. Identifiers of chats and entries become
 * ":id", while a settings tab key is kept, as in "/settings/account".
 */
#include "session/Place.h"

#include <QHashFunctions>

namespace nolvar {

QString Place::route() const {
    switch (kind) {
    case Kind::chat:
        return payload ? QStringLiteral("/c/:id") : QStringLiteral("/");
    case Kind::brain:
        return QStringLiteral("/brain");
    case Kind::entry:
        return QStringLiteral("/brain/:id");
    case Kind::tasks:
        return QStringLiteral("/tasks");
    case Kind::people:
        return QStringLiteral("/people");
    case Kind::calendar:
        return QStringLiteral("/calendar");
    case Kind::settings:
        return QStringLiteral("/settings/") + payload.value_or(QString());
    case Kind::seance:
        return QStringLiteral("/seance");
    }
    return QStringLiteral("/");
}

size_t qHash(const Place& place, size_t seed) noexcept {
    // has_value() is hashed separately because value_or() makes an absent and an empty payload
    // look alike, although they compare unequal.
    return qHashMulti(seed, int(place.kind), place.payload.has_value(), place.payload.value_or(QString()));
}

} // namespace nolvar
