#pragma once

// The icon geometry made by the build from the npm icon package (LucideData.cpp is generated).
namespace nolvar::lucide_data {

struct Source {
    const char* name;   // the icon's name, such as "archive"
    const char* stroke; // SVG path data of the outline
    const char* fill;   // SVG path data of the solid parts; empty for most icons
};

// Sorted by name.
extern const Source sources[];
extern const int sourceCount;

} // namespace nolvar::lucide_data
