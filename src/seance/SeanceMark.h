#pragma once

#include "client/JSON.h"

#include <QHashFunctions>
#include <QString>

namespace nolvar {

// One stamped, non-blank line of the notes as sent to the service: seconds since the séance began and the
// line trimmed of spaces and tabs.
struct SeanceMark {
    double t = 0;
    QString text;

    JSON toJSON() const { return JSON::object({{"t", t}, {"text", text}}); }
    friend bool operator==(const SeanceMark&, const SeanceMark&) = default;
};

inline size_t qHash(const SeanceMark& mark, size_t seed = 0) noexcept {
    return qHashMulti(seed, mark.t, mark.text);
}

} // namespace nolvar
