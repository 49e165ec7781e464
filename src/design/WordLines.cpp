/*
 * Fills each line greedily, measuring the whole candidate line in the given font rather than
 * adding up word widths.
 */
#include "design/WordLines.h"

#include <QFont>
#include <QFontMetricsF>

namespace nolvar {

QStringList wordLines(const QString& text, const QFont& font, double width) {
    const QFontMetricsF metrics(font);
    const auto fits = [&](const QString& line) { return metrics.horizontalAdvance(line) <= width; };
    QStringList lines;
    QString line;
    for (const QString& word : text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (fits(longer)) {
            line = longer;
            continue;
        }
        if (!line.isEmpty())
            lines.append(line);
        // The word that didn't fit opens the next line; if it's too wide alone, it is closed at
        // once with an ellipsis, so the next word starts afresh.
        line = word;
        if (!fits(line)) {
            lines.append(metrics.elidedText(line, Qt::ElideRight, width));
            line.clear();
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

} // namespace nolvar
