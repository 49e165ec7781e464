#pragma once

#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringView>

class QPainter;

namespace nolvar {

// Text with digits of fixed width, for clocks and counts that must keep their width as they change: each
// ASCII digit takes a cell as wide as the font's widest digit and is centred in it; everything else keeps
// its own width. Most interface fonts have proportional digits, and Qt 6.4 has no way to ask for the
// font's tabular figures. Text with right-to-left characters is measured and drawn as it is.

// The advance of the font's widest ASCII digit.
double widestDigit(const QFontMetricsF& metrics);

// The width of `text` on one line with digits of fixed width.
double tabularAdvance(const QFontMetricsF& metrics, QStringView text);

// `text`, or its longest cut ending in "…", whose width with digits of fixed width fits `width`.
QString tabularElided(const QFontMetricsF& metrics, const QString& text, double width);

// Draws `text` on one line in the painter's font and pen, its baseline starting at `baseline`.
void drawTabular(QPainter& painter, const QPointF& baseline, QStringView text);

// Draws `text` on one line in `rect`, placed as QPainter::drawText places it by the horizontal and
// vertical flags of `alignment`. Not clipped.
void drawTabular(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, QStringView text);

} // namespace nolvar
