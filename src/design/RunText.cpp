#include "design/RunText.h"

#include "design/BrandText.h"
#include "design/Fonts.h"
#include "design/TextLines.h"

#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>

namespace nolvar {

namespace {

// Whether every line of `layout` ends where the text ends or at a line break: nothing was wrapped.
bool unwrapped(const QTextLayout& layout) {
    const QString& text = layout.text();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int end = line.textStart() + line.textLength();
        if (end < text.size() && (end == 0 || text[end - 1] != QChar::LineSeparator))
            return false;
    }
    return true;
}

} // namespace

RunFonts RunFonts::of(const BrandText& style) {
    return {style.font(), systemFont(textSize(style.step), semibold), style.lineSpacing()};
}

RunText::RunText(const QList<Markdown::Run>& runs, const RunFonts& fonts) : m_fonts(fonts) {
    setRuns(runs);
}

RunText::RunText(RunText&&) noexcept = default;
RunText& RunText::operator=(RunText&&) noexcept = default;
RunText::~RunText() = default;

void RunText::setRuns(const QList<Markdown::Run>& runs) {
    m_runs = runs;
    m_text.clear();
    for (const auto& run : runs)
        m_text.append(run.text);
    invalidate();
}

void RunText::setFonts(const RunFonts& fonts) {
    m_fonts = fonts;
    invalidate();
}

void RunText::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    invalidate();
}

void RunText::invalidate() {
    m_layout.reset();
    m_onOneLine.reset();
    m_layoutWidth = -1;
    m_heights.clear();
    m_natural.reset();
}

std::unique_ptr<QTextLayout> RunText::shaped() const {
    // A line feed is a line break in a paragraph; the layout wants the Unicode line separator.
    QString shown = m_text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_unique<QTextLayout>(shown, m_fonts.plain);
    // Kept shaped after layout: painting would otherwise shape every line again.
    layout->setCacheEnabled(true);
    QList<QTextLayout::FormatRange> formats;
    int at = 0;
    for (const auto& run : m_runs) {
        if (run.bold && !run.text.isEmpty()) {
            QTextLayout::FormatRange range;
            range.start = at;
            range.length = int(run.text.size());
            range.format.setFont(m_fonts.bold);
            formats.append(range);
        }
        at += int(run.text.size());
    }
    layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(m_alignment);
    layout->setTextOption(option);
    return layout;
}

QTextLayout& RunText::layoutAt(double width, double* height) const {
    if (!m_layout || m_layoutWidth != width) {
        if (m_onOneLine && m_natural && width >= m_natural->width() &&
            (m_alignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeft) {
            // Text that fits keeps the lines it was measured on: shaping it again would give the same.
            m_layout = std::move(m_onOneLine);
            m_layoutHeight = m_natural->height();
        } else {
            m_layout = shaped();
            m_layoutHeight =
                layOutLines(*m_layout, width, m_fonts.lineSpacing, m_fonts.lineSpacing * 0.5).bottom;
        }
        m_layoutWidth = width;
    }
    if (height)
        *height = m_layoutHeight;
    return *m_layout;
}

QSizeF RunText::natural() const {
    if (!m_natural && m_layout && m_layout->lineCount() > 0 && !m_text.isEmpty() &&
        !m_text.contains(QLatin1Char('\n')) && !m_text.contains(QLatin1Char('\t'))) {
        // Wrapped text on one line would be as wide as the layout's widest reach, and as tall as its
        // tallest ascent over its deepest descent: no need to shape it again to know. Line breaks and
        // tabs make the reach a sum or a guess, and are measured on a line of their own.
        double ascent = 0;
        double descent = 0;
        for (int i = 0; i < m_layout->lineCount(); ++i) {
            ascent = std::max(ascent, m_layout->lineAt(i).ascent());
            descent = std::max(descent, m_layout->lineAt(i).descent());
        }
        m_natural = QSizeF(m_layout->maximumWidth(),
                           m_fonts.lineSpacing * 0.5 + std::ceil(ascent + descent) + m_fonts.lineSpacing);
    }
    if (!m_natural && m_layout && unwrapped(*m_layout)) {
        // Text that fits the width it was laid out at lies on the same lines at any greater width.
        double widest = 0;
        for (int i = 0; i < m_layout->lineCount(); ++i)
            widest = std::max(widest, m_layout->lineAt(i).naturalTextWidth());
        m_natural = QSizeF(widest, m_layoutHeight);
    }
    if (!m_natural) {
        // Laid out on its own, so the layout kept for painting stays; kept too, for a width it fits in.
        m_onOneLine = shaped();
        const TextLines lines =
            layOutLines(*m_onOneLine, 1e6, m_fonts.lineSpacing, m_fonts.lineSpacing * 0.5);
        m_natural = QSizeF(lines.widest, lines.bottom);
    }
    return *m_natural;
}

int RunText::heightForWidth(int width) const {
    width = std::max(1, width);
    for (const auto& [known, height] : m_heights)
        if (known == width)
            return height;
    // Text that fits on its lines at this width is as tall as on one line.
    if (m_natural && width >= m_natural->width())
        return int(std::ceil(m_natural->height()));
    double height = 0;
    if (!m_layout || m_layoutWidth == width) {
        layoutAt(width, &height);
    } else {
        // Measured on the side: the layout kept is the one that paints.
        height = layOutLines(*shaped(), width, m_fonts.lineSpacing, m_fonts.lineSpacing * 0.5).bottom;
    }
    if (m_heights.size() == m_heights.capacity())
        m_heights.remove(0);
    m_heights.append({width, int(std::ceil(height))});
    return m_heights.last().second;
}

int RunText::positionAt(const QPointF& point, double width) const {
    QTextLayout& layout = layoutAt(std::max(1.0, width));
    if (layout.lineCount() == 0 || point.y() < 0)
        return 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (point.y() < line.y() + line.height() || i == layout.lineCount() - 1)
            return line.xToCursor(point.x());
    }
    return int(m_text.size());
}

QPair<int, int> RunText::wordAt(int position) const {
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text);
    words.setPosition(position);
    int start = words.isAtBoundary() ? position : int(words.toPreviousBoundary());
    words.setPosition(position);
    int end = int(words.toNextBoundary());
    if (start < 0)
        start = 0;
    if (end < 0)
        end = int(m_text.size());
    return {start, end};
}

void RunText::draw(QPainter& p, const QPointF& at, double width, int selectStart, int selectEnd,
                   const QBrush& selection, const QBrush& selected) const {
    QTextLayout& layout = layoutAt(std::max(1.0, width));
    QList<QTextLayout::FormatRange> selections;
    if (selectEnd > selectStart) {
        QTextLayout::FormatRange range;
        range.start = selectStart;
        range.length = selectEnd - selectStart;
        range.format.setBackground(selection);
        range.format.setForeground(selected);
        selections.append(range);
    }
    layout.draw(&p, at, selections);
}

} // namespace nolvar
