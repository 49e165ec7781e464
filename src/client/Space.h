#pragma once

#include "client/JSON.h"

#include <QString>

namespace nolvar {

// One workspace or space; identified by its id.
struct Space {
    QString id;
    QString name;
    // "team" for a shared space, "personal" for the user's own.
    QString kind = QStringLiteral("team");
    QString handle;
    QString logo;
    QString role;

    static Space from(const JSON& json);

    friend bool operator==(const Space&, const Space&) = default;
};

size_t qHash(const Space& space, size_t seed = 0) noexcept;

} // namespace nolvar
