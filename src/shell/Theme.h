#pragma once

#include <QString>

#include <array>
#include <optional>

namespace nolvar {

struct Lucide;

// The appearance the user picks, stored as its raw text (settings::theme).
enum class Theme { light, dark, system };

inline constexpr std::array<Theme, 3> allThemes = {Theme::light, Theme::dark, Theme::system};

QString rawValue(Theme theme);
// Exact, case-sensitive match of the three texts; any other text is no theme.
std::optional<Theme> themeFromRaw(const QString& raw);
// "Light", "Dark", "Same as this device".
QString menuLabel(Theme theme);
// "sun", "moon", "monitor".
const Lucide& menuIconOf(Theme theme);

// The stored theme text ("system" when nothing is stored).
QString storedTheme();
// Stores the text; the app's appearance follows at once.
void storeTheme(const QString& raw);

} // namespace nolvar
