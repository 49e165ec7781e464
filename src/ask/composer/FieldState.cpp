/*
 * Hashes the same three members that equality compares, so equal states get equal hashes; no
 * subject counts as 0.
 */
#include "ask/composer/FieldState.h"

#include <QHashFunctions>

namespace nolvar {

size_t qHash(const FieldState& state, size_t seed) noexcept {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, state.text);
    seed = combine(seed, state.about ? qHash(*state.about) : size_t(0));
    return combine(seed, state.before);
}

} // namespace nolvar
