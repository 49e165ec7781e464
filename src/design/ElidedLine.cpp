#include "design/ElidedLine.h"

#include <QFontMetrics>

namespace nolvar {

QString elidedLine(const QFontMetrics& metrics, const QString& text, int width) {
    // Glyphs are at least a pixel wide but for marks and joiners: this many characters overflow any line.
    const qsizetype head = qsizetype(std::max(0, width)) + 64;
    if (text.size() <= head)
        return metrics.elidedText(text, Qt::ElideRight, width);
    QString cut = text.left(head);
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    const QString elided = metrics.elidedText(cut, Qt::ElideRight, width);
    if (elided != cut)
        return elided;
    // The head fitted (a run of zero-width characters): the text still goes on.
    return metrics.elidedText(cut + QChar(0x2026), Qt::ElideRight, width);
}

} // namespace nolvar
