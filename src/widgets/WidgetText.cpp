/*
 * Fits a text into a given width and a bounded number of lines, then paints it. Size queries and
 * painting share one path: fittedFont tries smaller sizes until lineCount accepts one, and linesAt
 * breaks the text with that font. Neither fonts nor line breaks are cached, so a setter only has
 * to ask for new geometry and a repaint.
 */
#include "widgets/WidgetText.h"

#include "design/TabularDigits.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace nolvar {

namespace {

// Only the head of a very long text is laid out; a widget shows a few lines at most.
constexpr qsizetype longestLaidOut = 2000;

// Returns each line as a start and a length within the head of the text. A word wider than the
// line is broken inside, so a long unbroken string still wraps.
QList<QPair<int, int>> layOut(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text.left(longestLaidOut), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QPair<int, int>> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return lines;
}

} // namespace

// Out-of-range limits are pulled in here: a maxLines of 0 becomes 1, and minScale is kept between
// 0.3 and 1.0, which bounds the loop in fittedFont.
WidgetText::WidgetText(QString text, const QFont& font, const Token& color, int maxLines, double minScale,
                       QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_font(font), m_color(color),
      m_maxLines(std::max(1, maxLines)), m_minScale(std::clamp(minScale, 0.3, 1.0)) {
    setAccessibleName(m_text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WidgetText::setTracking(double pixels) {
    // The spacing travels with m_font into every size tried, but it is absolute: it stays the same
    // number of pixels while the glyphs shrink.
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, pixels);
    updateGeometry();
    update();
}

void WidgetText::setTabularDigits(bool tabular) {
    m_tabular = tabular;
    updateGeometry();
    update();
}

int WidgetText::lineCount(const QFont& font, int width) const {
    // Tabular digits have their own advance, so QTextLayout cannot measure them. The 2 only means
    // "more than the one line allowed", not a real count.
    if (m_tabular && m_maxLines == 1)
        return tabularAdvance(QFontMetricsF(font), m_text.left(longestLaidOut)) <= width ? 1 : 2;
    return int(layOut(m_text, font, width).size());
}

QFont WidgetText::fittedFont(int width) const {
    // Qt reports a pixel size of -1 for a font set in points, so the scaling follows whichever
    // unit the font was given in.
    const double full = m_font.pixelSize() > 0 ? m_font.pixelSize() : m_font.pointSizeF();
    QFont font = m_font;
    // With a minScale of 0.85 this tries 1.0, 0.95, 0.9 and 0.85; the small tolerance keeps
    // rounding errors from the repeated subtraction from dropping the last step.
    for (double scale = 1.0; scale >= m_minScale - 1e-9; scale -= 0.05) {
        const int size = std::max(1, int(std::lround(full * scale)));
        if (m_font.pixelSize() > 0)
            font.setPixelSize(size);
        else
            font.setPointSizeF(full * scale);
        if (lineCount(font, width) <= m_maxLines)
            return font;
    }
    // Even the smallest size was too wide: it is returned anyway, and linesAt cuts the text.
    return font;
}

QStringList WidgetText::linesAt(int width) const {
    const QFont font = fittedFont(width);
    if (m_tabular && m_maxLines == 1)
        return {tabularElided(QFontMetricsF(font), m_text.left(longestLaidOut).simplified(), width)};
    const QString shown = m_text.left(longestLaidOut);
    const QList<QPair<int, int>> lines = layOut(shown, font, width);
    QStringList texts;
    for (qsizetype i = 0; i < lines.size() && i < m_maxLines; ++i) {
        // The last allowed line takes all the remaining text, not just its own part, which would
        // fit and so get no ellipsis. With two of four lines allowed, it elides everything from
        // the second line's start.
        if (i + 1 == m_maxLines && lines.size() > m_maxLines) {
            const QString rest = shown.mid(lines[i].first).simplified();
            texts.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
        } else {
            texts.append(shown.mid(lines[i].first, lines[i].second).trimmed());
        }
    }
    return texts;
}

QSize WidgetText::sizeHint() const {
    const QFontMetricsF metrics(m_font);
    const QString head = m_text.left(200);
    const double advance =
        m_tabular && m_maxLines == 1 ? tabularAdvance(metrics, head) : metrics.horizontalAdvance(head);
    // An advance of 120.4 gives 122: rounded up plus one spare pixel, so the text does not wrap at
    // its own hinted width.
    const int natural = int(std::ceil(advance)) + 1;
    const int width = std::min(natural, 340);
    return {width, heightForWidth(width)};
}

QSize WidgetText::minimumSizeHint() const {
    return {0, int(std::ceil(QFontMetricsF(m_font).height()))};
}

int WidgetText::heightForWidth(int width) const {
    const QFont font = fittedFont(width);
    // Text that overflows even at the fitted size takes only the height of the lines drawn: a
    // count of 5 with two allowed gives 2.
    const int lines = std::clamp(lineCount(font, width), 1, m_maxLines);
    return int(std::ceil(QFontMetricsF(font).lineSpacing() * lines));
}

void WidgetText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = fittedFont(width());
    painter.setFont(font);
    painter.setPen(m_color.on(this));
    const QFontMetricsF metrics(font);
    // y is the top of the line; drawing wants the baseline, hence the added ascent.
    double y = 0;
    for (const QString& line : linesAt(width())) {
        if (m_tabular)
            drawTabular(painter, QPointF(0, y + metrics.ascent()), line);
        else
            painter.drawText(QPointF(0, y + metrics.ascent()), line);
        y += metrics.lineSpacing();
    }
}

} // namespace nolvar

#include "moc_WidgetText.cpp"
