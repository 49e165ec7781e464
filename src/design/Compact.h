#pragma once

class QWidget;

namespace nolvar {

// The layout kit's switch for a tighter layout, set on a widget for its whole subtree. A widget reads the
// value of its nearest ancestor (itself included) that set one; false when none did.
void setCompact(QWidget* widget, bool compact);
bool isCompact(const QWidget* widget);

} // namespace nolvar
