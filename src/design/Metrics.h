#pragma once

namespace nolvar {

// The spacing steps of the layout kit, in points: the gaps between the items of a row or a stack and the
// margins around them. Layouts take them in place of numbers, as painters take colours from the Palette.
namespace Spacing {

inline constexpr int none = 0;
inline constexpr int hairline = 1; // a border's width, kept clear inside a framed panel
inline constexpr int xxs = 2;
inline constexpr int xxsPlus = 3; // halfway between xxs and xs
inline constexpr int xs = 4;
inline constexpr int xsPlus = 6; // halfway between xs and sm
inline constexpr int sm = 8;
inline constexpr int smPlus = 10; // halfway between sm and md
inline constexpr int md = 12;
inline constexpr int mdPlus = 14; // halfway between md and lg
inline constexpr int lg = 16;
inline constexpr int lgPlus = 20; // halfway between lg and xl
inline constexpr int xl = 24;
inline constexpr int xlPlus = 28; // halfway between xl and xxl
inline constexpr int xxl = 32;
inline constexpr int xxxl = 40;
inline constexpr int x4 = 48;
inline constexpr int x5 = 64;
inline constexpr int x6 = 80;

// Above and below the window's top bar, centring its small controls in its 44 points.
inline constexpr int topBarEdge = 7;

} // namespace Spacing

// The corner radii of rounded shapes, in points; corners are circular and stand in for continuous ones.
namespace Radius {

// Marks inside a chart or a gauge: a legend's swatch, a thin level or progress bar.
inline constexpr double mark = 2;
// Squares drawn as part of an icon: a stop button's square, the widget host's tiles.
inline constexpr double glyph = 2.5;
// A gauge's track and a chart's highlighted column.
inline constexpr double gauge = 3;
// Tiles inside a control: a space's mark, a menu's highlighted item.
inline constexpr double tile = 6;
// Buttons, fields, menus, the segmented control and other controls.
inline constexpr double control = 10;
// A notice standing in a page, such as the wait for the browser.
inline constexpr double notice = 12;
// Cards and the rows of lists that stand on their own: toasts, cards, Brain, events, people.
inline constexpr double card = 14;
// The search palette's tabs: capsules 30 points high.
inline constexpr double paletteTab = 15;
// Sheets above the window: dialogs and the search palette.
inline constexpr double sheet = 20;

} // namespace Radius

} // namespace nolvar
