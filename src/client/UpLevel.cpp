/*
 * Fills an UpLevel from the members of a JSON object and hashes it over the same four fields that
 * equality compares, so equal values hash alike.
 */
#include "client/UpLevel.h"

#include "client/Hashing.h"
#include "client/Reading.h"

namespace nolvar {

UpLevel UpLevel::from(const JSON& json) {
    UpLevel up;
    up.level = readText(json["level"]);
    up.label = readText(json["label"]);
    up.times = readInteger(json["times"]);
    up.resetsAt = readDate(json["resets_at"]);
    return up;
}

size_t qHash(const UpLevel& up, size_t seed) noexcept {
    return qHashMulti(seed, up.level, up.label, hashOptional(up.times), hashOptional(up.resetsAt));
}

} // namespace nolvar
