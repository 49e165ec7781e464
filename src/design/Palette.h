#pragma once

#include <QColor>
#include <QPalette>
#include <QRgb>

class QWidget;

namespace nolvar {

// One colour token: a dark and a light sRGB colour, chosen each time the colour is drawn from the
// appearance it is drawn in.
struct Token {
    QRgb darkRGB;
    QRgb lightRGB;
    double darkAlpha = 1.0;
    double lightAlpha = 1.0;

    QColor resolve(bool dark) const;
    // The colour for the appearance in which `widget` is drawn (see Appearance::isDark).
    QColor on(const QWidget* widget) const;

    friend bool operator==(const Token&, const Token&) = default;
};

// Makes a token from a pair of #RRGGBB values (and alphas); the only way tokens are built.
constexpr Token dynamicColor(QRgb dark, QRgb light, double darkAlpha = 1.0, double lightAlpha = 1.0) {
    return Token{dark, light, darkAlpha, lightAlpha};
}

namespace Palette {

inline constexpr Token canvas = dynamicColor(0x070A0F, 0xF7FAFF);
inline constexpr Token surface = dynamicColor(0x121720, 0xFFFFFF);
inline constexpr Token fill = dynamicColor(0x212630, 0xEEF5FF);
inline constexpr Token line = dynamicColor(0x3A404B, 0xCDD5E2);
inline constexpr Token lineStrong = dynamicColor(0x4C535E, 0x9AA1AE);
inline constexpr Token text = dynamicColor(0xF7FAFF, 0x070A0F);
inline constexpr Token textMuted = dynamicColor(0xCDD5E2, 0x4C535E);
inline constexpr Token textFaint = dynamicColor(0x6D747F, 0x9AA1AE);
inline constexpr Token brand = dynamicColor(0x0067FF, 0x0067FF);
inline constexpr Token brandHover = dynamicColor(0x347DFC, 0x0D5AD6);
inline constexpr Token onBrand = dynamicColor(0xFFFFFF, 0xFFFFFF);
inline constexpr Token secondaryFill = dynamicColor(0x212630, 0xEEF5FF);
inline constexpr Token secondaryText = dynamicColor(0xF7FAFF, 0x070A0F);
inline constexpr Token accent = dynamicColor(0x0067FF, 0x0067FF);
inline constexpr Token onAccent = dynamicColor(0xFFFFFF, 0xFFFFFF);
inline constexpr Token brandSoft = dynamicColor(0x00184E, 0xE4EDFE);
inline constexpr Token brandText = dynamicColor(0x9FC2FD, 0x0067FF);
inline constexpr Token scrim = dynamicColor(0x000000, 0x070A0F, 0.6, 0.4);
inline constexpr Token success = dynamicColor(0x50BF6C, 0x16A34A);
inline constexpr Token successSoft = dynamicColor(0x02260C, 0xD8F6DC);
inline constexpr Token warning = dynamicColor(0xE68B3A, 0xD97706);
inline constexpr Token warningSoft = dynamicColor(0x321600, 0xFEE8D9);
inline constexpr Token danger = dynamicColor(0xFC7568, 0xDC2626);
inline constexpr Token dangerSoft = dynamicColor(0x400102, 0xFEE7E3);
inline constexpr Token series0 = dynamicColor(0x0067FF, 0x0067FF);
inline constexpr Token series1 = dynamicColor(0xC45C9A, 0xC45C9A);
inline constexpr Token series2 = dynamicColor(0xCD642C, 0xCD642C);
inline constexpr Token series3 = dynamicColor(0x918A13, 0x918A13);
inline constexpr Token series4 = dynamicColor(0x0D9E74, 0x0D9E74);
inline constexpr Token series5 = dynamicColor(0x0894BB, 0x0894BB);
inline constexpr Token railHover = dynamicColor(0x1F293A, 0xE2EEFF);
inline constexpr Token railActive = dynamicColor(0x1E2C43, 0xD9E8FF);

// The palette that native Qt widgets (line edits, menus, scroll bars) read, built from the tokens.
QPalette qtPalette(bool dark);

} // namespace Palette

// The chart colour for series number `index`; any integer maps to one of the six series.
const Token& seriesColor(int index);

} // namespace nolvar
