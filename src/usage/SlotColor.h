#pragma once

#include "design/Palette.h"

namespace nolvar::usage {

// A model's colour in the usage charts: slots 1 to 6 are the six series, anything else the strong line.
inline const Token& slotColor(int slot) {
    return slot >= 1 && slot <= 6 ? seriesColor(slot - 1) : Palette::lineStrong;
}

} // namespace nolvar::usage
