#pragma once

#include "client/JSON.h"

#include <QString>

#include <optional>

namespace nolvar {

// What a chat or a question is about.
struct About {
    QString id;
    QString title = QStringLiteral("Untitled");

    // Absent when the value names no identifier.
    static std::optional<About> from(const JSON& json);

    friend bool operator==(const About&, const About&) = default;
};

size_t qHash(const About& about, size_t seed = 0) noexcept;

} // namespace nolvar
