/*
 * Reads what a chat or question is about from JSON. Only the identifier is required: an empty
 * title leaves the default "Untitled" in place.
 */
#include "client/About.h"

#include "client/Reading.h"

namespace nolvar {

std::optional<About> About::from(const JSON& json) {
    std::optional<QString> id = json["id"].string();
    if (!id)
        return std::nullopt;
    About about;
    about.id = *id;
    const QString title = readText(json["title"]);
    if (!title.isEmpty())
        about.title = title;
    return about;
}

size_t qHash(const About& about, size_t seed) noexcept {
    return qHashMulti(seed, about.id, about.title);
}

} // namespace nolvar
