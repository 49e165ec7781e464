/*
 * Builds a space from JSON and hashes the same six fields that equality compares.
 */
#include "client/Space.h"

#include "client/Reading.h"

namespace nolvar {

Space Space::from(const JSON& json) {
    Space space;
    space.id = readText(json["id"]);
    space.name = readText(json["name"]);
    const QString kind = readText(json["kind"]);
    // Assigned only when there is text, so that a space read with an empty kind keeps the member's
    // default, "team".
    if (!kind.isEmpty())
        space.kind = kind;
    space.handle = readText(json["handle"]);
    space.logo = readText(json["logo"]);
    space.role = readText(json["role"]);
    return space;
}

size_t qHash(const Space& space, size_t seed) noexcept {
    return qHashMulti(seed, space.id, space.name, space.kind, space.handle, space.logo, space.role);
}

} // namespace nolvar
