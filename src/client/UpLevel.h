#pragma once

#include "client/JSON.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace nolvar {

// One higher level offered for answering again.
struct UpLevel {
    QString level;
    QString label;
    // What an answer at this level costs, as a multiple of an ordinary answer.
    std::optional<qint64> times;
    std::optional<QDateTime> resetsAt;

    static UpLevel from(const JSON& json);

    friend bool operator==(const UpLevel&, const UpLevel&) = default;
};

size_t qHash(const UpLevel& up, size_t seed = 0) noexcept;

} // namespace nolvar
