#include "design/TabularDigits.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace nolvar {

namespace {

bool isPlainDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A digit takes a cell unless a mark or a joiner that follows makes it part of a larger character.
bool takesCell(QStringView text, qsizetype i) {
    if (!isPlainDigit(text[i]))
        return false;
    if (i + 1 == text.size())
        return true;
    const QChar next = text[i + 1];
    return !next.isMark() && next != QChar(0x200D);
}

bool hasCells(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (takesCell(text, i))
            return true;
    return false;
}

bool hasRightToLeft(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return true;
        default:
            break;
        }
    }
    return false;
}

// Text split into cells is only for left-to-right text that has digits to put in cells.
bool splits(QStringView text) {
    return hasCells(text) && !hasRightToLeft(text);
}

// A piece of the text as a QString without copying it; valid while `text` is.
QString piece(QStringView text, qsizetype from, qsizetype length) {
    return QString::fromRawData(text.data() + from, length);
}

// The widths that place the digits: the cell, which carries the font's letter spacing like any
// character, and the bare advance of the widest digit, which the digits are centred against.
struct Cells {
    double cell = 0;
    double widest = 0;
    QChar widestDigit = u'0';

    explicit Cells(const QFontMetricsF& metrics) {
        for (char16_t d = u'0'; d <= u'9'; ++d) {
            const double advance = metrics.horizontalAdvance(QChar(d));
            if (advance > widest) {
                widest = advance;
                widestDigit = QChar(d);
            }
        }
        cell = metrics.horizontalAdvance(QString::fromRawData(&widestDigit, 1));
    }
};

// Walks the text in order: `run(from, length)` for each stretch between cells, `digit(index)` for each cell.
template <typename Run, typename Digit> void walk(QStringView text, Run run, Digit digit) {
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!takesCell(text, i))
            continue;
        if (i > from)
            run(from, i - from);
        digit(i);
        from = i + 1;
    }
    if (from < text.size())
        run(from, text.size() - from);
}

double advanceOf(const QFontMetricsF& metrics, const Cells& cells, QStringView text) {
    double width = 0;
    walk(
        text,
        [&](qsizetype from, qsizetype length) {
            width += metrics.horizontalAdvance(piece(text, from, length));
        },
        [&](qsizetype) { width += cells.cell; });
    return width;
}

void drawCells(QPainter& painter, const QFontMetricsF& metrics, const Cells& cells, const QPointF& baseline,
               QStringView text) {
    double x = baseline.x();
    walk(
        text,
        [&](qsizetype from, qsizetype length) {
            const QString part = piece(text, from, length);
            painter.drawText(QPointF(x, baseline.y()), part);
            x += metrics.horizontalAdvance(part);
        },
        [&](qsizetype i) {
            const double own = metrics.horizontalAdvance(text[i]);
            painter.drawText(QPointF(x + (cells.widest - own) / 2, baseline.y()), piece(text, i, 1));
            x += cells.cell;
        });
}

} // namespace

double widestDigit(const QFontMetricsF& metrics) {
    return Cells(metrics).widest;
}

double tabularAdvance(const QFontMetricsF& metrics, QStringView text) {
    if (!splits(text))
        return metrics.horizontalAdvance(piece(text, 0, text.size()));
    return advanceOf(metrics, Cells(metrics), text);
}

void drawTabular(QPainter& painter, const QPointF& baseline, QStringView text) {
    if (!splits(text)) {
        painter.drawText(baseline, piece(text, 0, text.size()));
        return;
    }
    const QFontMetricsF metrics(painter.font(), painter.device());
    drawCells(painter, metrics, Cells(metrics), baseline, text);
}

void drawTabular(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, QStringView text) {
    if (!splits(text)) {
        painter.drawText(rect, int(alignment | Qt::TextSingleLine), piece(text, 0, text.size()));
        return;
    }
    // Placed as QPainter::drawText places one line: the line is as high as the font's ascent and descent,
    // and left and right follow the painter's direction unless they are absolute.
    const QFontMetricsF metrics(painter.font(), painter.device());
    const Cells cells(metrics);
    const Qt::Alignment visual = QStyle::visualAlignment(painter.layoutDirection(), alignment);
    const double width = advanceOf(metrics, cells, text);
    const double height = metrics.ascent() + metrics.descent();
    double x = rect.left();
    if (visual & Qt::AlignRight)
        x = rect.right() - width;
    else if (visual & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - width) / 2;
    double top = rect.top();
    if (alignment & Qt::AlignBottom)
        top = rect.bottom() - height;
    else if (alignment & Qt::AlignVCenter)
        top = rect.top() + (rect.height() - height) / 2;
    drawCells(painter, metrics, cells, QPointF(x, top + metrics.ascent()), text);
}

// `text`, or its longest cut with an ellipsis, that fits `width` with digits of fixed width. A cut within the
// width less what the cells add to the whole text always fits, since a shorter text gains no more from
// them; the widest cut that fits lies between that and the width.
QString tabularElided(const QFontMetricsF& metrics, const QString& text, double width) {
    QString cut = metrics.elidedText(text, Qt::ElideRight, width);
    if (tabularAdvance(metrics, cut) <= width)
        return cut;
    double over = width;
    double fits = std::max(0.0, width - (tabularAdvance(metrics, text) - metrics.horizontalAdvance(text)));
    QString shown = metrics.elidedText(text, Qt::ElideRight, fits);
    while (over - fits > 0.5) {
        const double mid = (fits + over) / 2;
        cut = metrics.elidedText(text, Qt::ElideRight, mid);
        if (tabularAdvance(metrics, cut) <= width) {
            fits = mid;
            shown = cut;
        } else {
            over = mid;
        }
    }
    return shown;
}

} // namespace nolvar
