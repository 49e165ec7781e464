#pragma once

#include "client/JSON.h"

#include <QString>

namespace nolvar {

// A source cited by an answer; identified by its id.
struct Source {
    QString id;
    QString title;
    QString day;
    QString kind;

    static Source from(const JSON& json);

    friend bool operator==(const Source&, const Source&) = default;
};

size_t qHash(const Source& source, size_t seed = 0) noexcept;

} // namespace nolvar
