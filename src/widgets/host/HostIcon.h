#pragma once

#include <QIcon>
#include <QImage>

namespace nolvar {

// The app's icon: the brand mark, white on a dark rounded square (the icon files of the desktop entries).
QImage markIcon(int side);
// The widget host's tray icon, told apart from the app's beside it: the mark on the brand's blue square,
// with a badge of four tiles in its corner.
QImage hostIconImage(int side);
QIcon hostIcon();

} // namespace nolvar
