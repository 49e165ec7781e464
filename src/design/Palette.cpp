/*
 * Turns tokens into colours for one appearance. Drawing code asks on() with its widget at each
 * paint, while native widgets read a QPalette from qtPalette(), which is fixed to the appearance
 * it was built for and has to be built again when that changes.
 */
#include "design/Palette.h"

#include "design/Appearance.h"

#include <array>

namespace nolvar {

QColor Token::resolve(bool dark) const {
    QColor c = QColor::fromRgb(dark ? darkRGB : lightRGB);
    // The token's RGB values carry no alpha, and fromRgb() makes an opaque colour, so the alpha is
    // set apart: scrim in light is 0x070A0F at 0.4.
    c.setAlphaF(float(dark ? darkAlpha : lightAlpha));
    return c;
}

QColor Token::on(const QWidget* widget) const {
    return resolve(Appearance::isDark(widget));
}

const Token& seriesColor(int index) {
    static constexpr std::array<const Token*, 6> series = {&Palette::series0, &Palette::series1,
                                                           &Palette::series2, &Palette::series3,
                                                           &Palette::series4, &Palette::series5};
    // Index 8 gives 2; index -1 leaves a remainder of -1, which becomes 5.
    int r = index % 6; // C++ takes the remainder towards zero
    if (r < 0)
        r += 6;
    return *series[std::size_t(r)];
}

QPalette Palette::qtPalette(bool dark) {
    auto c = [dark](const Token& t) { return t.resolve(dark); };
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Being disabled fades only the window, field and button text; the other roles are the
        // same in all three groups.
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, c(canvas));
        p.setColor(group, QPalette::WindowText, c(disabled ? textFaint : text));
        p.setColor(group, QPalette::Base, c(surface));
        p.setColor(group, QPalette::AlternateBase, c(fill));
        p.setColor(group, QPalette::Text, c(disabled ? textFaint : text));
        p.setColor(group, QPalette::PlaceholderText, c(textFaint));
        p.setColor(group, QPalette::Button, c(surface));
        p.setColor(group, QPalette::ButtonText, c(disabled ? textFaint : text));
        p.setColor(group, QPalette::BrightText, c(onBrand));
        p.setColor(group, QPalette::Highlight, c(accent));
        p.setColor(group, QPalette::HighlightedText, c(onAccent));
        p.setColor(group, QPalette::ToolTipBase, c(surface));
        p.setColor(group, QPalette::ToolTipText, c(text));
        p.setColor(group, QPalette::Link, c(brandText));
        p.setColor(group, QPalette::LinkVisited, c(brandText));
        p.setColor(group, QPalette::Light, c(surface));
        p.setColor(group, QPalette::Midlight, c(fill));
        p.setColor(group, QPalette::Mid, c(line));
        p.setColor(group, QPalette::Dark, c(lineStrong));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
    }
    return p;
}

} // namespace nolvar
