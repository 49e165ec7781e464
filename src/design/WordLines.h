#pragma once

#include <QStringList>

class QFont;

namespace nolvar {

// The lines of `text` (its runs of white space read as one space) wrapped at spaces to `width` in `font`. A
// word wider than a whole line is never split onto the next one: it keeps a line of its own, cut short with
// an ellipsis. Empty text gives no line.
QStringList wordLines(const QString& text, const QFont& font, double width);

} // namespace nolvar
