#pragma once

class QPainterPath;
class QWidget;

namespace nolvar {

// Windows with a clear background around a rounded card (the pickers' popovers, the quick-ask panel, the
// séance pill) need a compositing manager; without one their clear pixels stand on black. There the
// window is cut to its card's shape instead.
namespace WindowShape {

// Whether a compositing manager draws the desktop: always on Wayland; on X11 when the manager's selection
// _NET_WM_CM_S<screen> has an owner; never on other platforms.
bool compositing();
// Cuts `window` to `shape` (in the window's own coordinates) when no compositing manager runs; clears the
// cut when one does. Returns whether the window is cut.
bool cut(QWidget* window, const QPainterPath& shape);

} // namespace WindowShape

} // namespace nolvar
