#pragma once

#include <QString>

namespace nolvar {

// One suggestion chip. The icon is named by a keyword; turning it into a picture is the design system's job.
struct Chip {
    QString icon;
    QString text;

    friend bool operator==(const Chip&, const Chip&) = default;
};

size_t qHash(const Chip& chip, size_t seed = 0) noexcept;

} // namespace nolvar
