/*
 * Measures and paints a chart's floating card. size() stacks the heights of the lines and takes
 * the widest of them; paint() calls it for its box and then walks the lines in the same order.
 * Both rely on fontOf() and the same constants, so a change to how a line is drawn has to be made
 * in the measuring helpers too, or text and figure stop fitting the box.
 */
#include "design/ChartCard.h"

#include "design/ShadowToken.h"
#include "design/TabularDigits.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace nolvar {

namespace {

constexpr double swatchWidth = 12;
constexpr double swatchRadius = 1; // a capsule 2 points high
constexpr double swatchGap = 6;
constexpr double figureGap = 16;

// Qt takes whole pixel sizes, so a fraction is cut off: 11.5 gives an 11-pixel font.
QFont fontOf(double size, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(int(size));
    font.setWeight(weight);
    return font;
}

double textWidth(const ChartCard::Line& line) {
    const QFontMetricsF metrics(fontOf(line.size, line.weight));
    return line.tabular ? tabularAdvance(metrics, line.text) : metrics.horizontalAdvance(line.text);
}

// Text 100 wide with a swatch and a figure 30 wide needs 100 + 12 + 6 + 16 + 30 = 164.
double lineWidth(const ChartCard::Line& line) {
    double width = textWidth(line);
    if (line.swatch)
        width += swatchWidth + swatchGap;
    if (!line.figure.isEmpty())
        width += figureGap + tabularAdvance(QFontMetricsF(fontOf(11, QFont::DemiBold)), line.figure);
    return width;
}

double lineHeight(const ChartCard::Line& line) {
    return line.top + QFontMetricsF(fontOf(line.size, line.weight)).height();
}

} // namespace

QSizeF ChartCard::size() const {
    double width = 0;
    double height = 0;
    for (const Line& line : lines) {
        width = std::max(width, lineWidth(line));
        height += lineHeight(line);
    }
    // minWidth applies to the card with its padding, so a card without lines measures 160 × 24 at
    // the defaults.
    return {std::max(width + 2 * padding, minWidth), height + 2 * padding};
}

void ChartCard::paint(QPainter& painter, const QPointF& at, bool dark) const {
    const QSizeF box = size();
    const QRectF rect(at, box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintShadow(painter, rect, radius, ShadowToken::md, dark);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, Palette::surface.resolve(dark));
    QPainterPath border;
    // Half a point of inset keeps the whole 1-point stroke inside the card; the radius shrinks
    // with it so that the corners stay concentric.
    border.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setPen(QPen(Palette::line.resolve(dark), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);

    double y = rect.top() + padding;
    for (const Line& line : lines) {
        y += line.top;
        const QFont font = fontOf(line.size, line.weight);
        const QFontMetricsF metrics(font);
        // y is the top of the text while QPainter draws from the baseline, so the ascent is added.
        const double baseline = y + metrics.ascent();
        double x = rect.left() + padding;
        if (line.swatch) {
            const QRectF capsule(x, y + metrics.height() / 2 - 1, swatchWidth, 2);
            QPainterPath pill;
            pill.addRoundedRect(capsule, swatchRadius, swatchRadius);
            painter.fillPath(pill, line.swatch->resolve(dark));
            x += swatchWidth + swatchGap;
        }
        painter.setFont(font);
        painter.setPen(line.color.resolve(dark));
        if (line.tabular)
            drawTabular(painter, QPointF(x, baseline), line.text);
        else
            painter.drawText(QPointF(x, baseline), line.text);
        if (!line.figure.isEmpty()) {
            const QFont figureFont = fontOf(11, QFont::DemiBold);
            painter.setFont(figureFont);
            painter.setPen(Palette::text.resolve(dark));
            const double w = tabularAdvance(QFontMetricsF(figureFont), line.figure);
            drawTabular(painter, QPointF(rect.right() - padding - w, baseline), line.figure);
        }
        y += metrics.height();
    }
    painter.restore();
}

} // namespace nolvar
