#pragma once

#include <QHashFunctions>

#include <optional>

namespace nolvar {

// Hash of an optional value that tells "absent" apart from any present value.
template <typename T> size_t hashOptional(const std::optional<T>& value, size_t seed = 0) {
    using QT_PREPEND_NAMESPACE(qHash);
    return value ? qHash(*value, seed) ^ size_t(0x9e3779b9) : seed;
}

} // namespace nolvar
