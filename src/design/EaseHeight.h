#pragma once

class QWidget;

namespace nolvar {

// Eases a widget over the quick ease from the height `from` it had before its content changed to the
// height its layout asks for now, so that what shows or hides inside it does not make it jump; then the
// widget takes back its natural size. A newer ease takes over from where the running one is.
void easeHeight(QWidget* widget, int from);

// Whether an ease runs on the widget.
bool isEasingHeight(const QWidget* widget);

} // namespace nolvar
