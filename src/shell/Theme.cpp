/*
 * Maps each theme to its stored text, menu label and icon, and passes the stored text to and from
 * the shared Appearance.
 */
#include "shell/Theme.h"

#include "design/Appearance.h"
#include "design/Lucide.h"

namespace nolvar {

QString rawValue(Theme theme) {
    switch (theme) {
    case Theme::light:
        return QStringLiteral("light");
    case Theme::dark:
        return QStringLiteral("dark");
    case Theme::system:
        // The system case leaves the switch for the final return, so every path yields a text.
        break;
    }
    return QStringLiteral("system");
}

std::optional<Theme> themeFromRaw(const QString& raw) {
    // Searching through rawValue keeps both directions on one set of texts: "dark" gives
    // Theme::dark, "Dark" gives nullopt.
    for (const Theme theme : allThemes)
        if (rawValue(theme) == raw)
            return theme;
    return std::nullopt;
}

QString menuLabel(Theme theme) {
    switch (theme) {
    case Theme::light:
        return QStringLiteral("Light");
    case Theme::dark:
        return QStringLiteral("Dark");
    case Theme::system:
        break;
    }
    return QStringLiteral("Same as this device");
}

const Lucide& menuIconOf(Theme theme) {
    switch (theme) {
    case Theme::light:
        return Lucide::named(u"sun");
    case Theme::dark:
        return Lucide::named(u"moon");
    case Theme::system:
        break;
    }
    return Lucide::named(u"monitor");
}

QString storedTheme() {
    return Appearance::shared().theme();
}

void storeTheme(const QString& raw) {
    Appearance::shared().setTheme(raw);
}

} // namespace nolvar
