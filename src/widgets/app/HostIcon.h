#pragma once

#include <QIcon>
#include <QImage>

namespace nolvar {

// The brand mark, white on a dark rounded square: the host's tray icon and the app's icon file.
QImage markIcon(int side);
QIcon hostIcon();

} // namespace nolvar
