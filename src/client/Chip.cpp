/*
 * Hashes a chip over both fields that its equality compares.
 */
#include "client/Chip.h"

#include <QHashFunctions>

namespace nolvar {

size_t qHash(const Chip& chip, size_t seed) noexcept {
    return qHashMulti(seed, chip.icon, chip.text);
}

} // namespace nolvar
