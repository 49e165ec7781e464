#include "design/TextLines.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace nolvar {

TextLines layOutLines(QTextLayout& layout, double width, double spacing, double top) {
    TextLines lines;
    double y = top;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Always given a width: a line left unsized has no height or width yet while it is measured.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height() + spacing;
        lines.widest = std::max(lines.widest, line.naturalTextWidth());
        ++lines.count;
    }
    layout.endLayout();
    if (lines.count == 0)
        y = top + QFontMetricsF(layout.font()).height() + spacing;
    lines.height = y - top;
    lines.bottom = y;
    return lines;
}

} // namespace nolvar
