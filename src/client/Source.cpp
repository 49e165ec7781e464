/*
 * Reads a source's four texts from JSON and hashes all four, as equality compares them: the same
 * id with another title is a different value.
 */
#include "client/Source.h"

#include "client/Reading.h"

namespace nolvar {

Source Source::from(const JSON& json) {
    Source source;
    source.id = readText(json["id"]);
    source.title = readText(json["title"]);
    source.day = readText(json["day"]);
    source.kind = readText(json["kind"]);
    return source;
}

size_t qHash(const Source& source, size_t seed) noexcept {
    return qHashMulti(seed, source.id, source.title, source.day, source.kind);
}

} // namespace nolvar
