#pragma once

class QWidget;

namespace nolvar {

// Fades a widget in with the quick ease; the effect renders through a pixmap, so it goes once done. A
// widget that carries a graphics effect of its own loses it.
void fadeIn(QWidget* widget);

} // namespace nolvar
