#pragma once

class QWidget;

namespace nolvar {

struct Ease;

// Fades a widget in with the quick ease, or the one given; the effect renders through a pixmap, so it goes
// once done. A widget that carries a graphics effect of its own loses it. With reduced motion neither fades:
// the widget is simply there, or gone.
void fadeIn(QWidget* widget);
void fadeIn(QWidget* widget, const Ease& ease);

// Hides a widget at once, so that it takes no room and what comes in its place is not pushed aside, and
// fades its last picture out where it stood, over the quick ease. The picture is a child of the widget's
// parent named "fadingOut", gone once faded.
void fadeOut(QWidget* widget);

} // namespace nolvar
