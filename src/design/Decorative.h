#pragma once

class QWidget;

namespace nolvar {

// Marks a widget that only decorates (an icon, a spinner, an avatar, a space mark) so that assistive
// technologies pass it by: it reports itself invisible, nameless and without children. The control
// around it carries the name. Call it when the widget is made, before it is shown.
void setDecorative(QWidget* widget);
bool isDecorative(const QWidget* widget);

} // namespace nolvar
