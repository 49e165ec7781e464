#pragma once

#include "client/About.h"

#include <QString>

#include <optional>

namespace nolvar {

// The keys the message field hands to its owner before acting on them itself.
enum class FieldKey { enter, up, down, tab, escape };

// What the message field reports after every edit and cursor move: the whole text (the subject chip
// counts as its title), the chip's subject, and the text up to the end of the selection.
struct FieldState {
    QString text;
    std::optional<About> about;
    QString before;

    friend bool operator==(const FieldState&, const FieldState&) = default;
};

size_t qHash(const FieldState& state, size_t seed = 0) noexcept;

} // namespace nolvar
