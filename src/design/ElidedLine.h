#pragma once

#include <QString>

class QFontMetrics;

namespace nolvar {

// `text` on one line at most `width` pixels wide, cut at the right with "…". Only the head of a very long
// text is laid out (a megabyte of title costs what a line costs), so it suits text from the service.
QString elidedLine(const QFontMetrics& metrics, const QString& text, int width);

} // namespace nolvar
