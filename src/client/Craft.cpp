/*
 * Reads a craft from JSON with no failure result, and hashes it over the three fields that
 * equality compares.
 */
#include "client/Craft.h"

#include "client/Reading.h"

namespace nolvar {

Craft Craft::from(const JSON& json) {
    Craft craft;
    craft.id = readText(json["id"]);
    craft.label = readText(json["label"]);
    craft.connect = readTexts(json["connect"]);
    return craft;
}

size_t qHash(const Craft& craft, size_t seed) noexcept {
    return qHashMulti(seed, craft.id, craft.label, craft.connect);
}

} // namespace nolvar
