/*
 * Lays out and paints a list as two parallel columns, a marker and a text for each item. update()
 * is the one place that fills them: it reshapes changed texts, appends new items and notes the
 * first item that differs. Positions come from topsAt(), which keeps the result for the last width
 * asked for; measuring, hit boxes and painting all read it, so update() must discard it whenever
 * items change.
 */
#include "design/MarkdownList.h"

#include "design/BrandText.h"
#include "design/Metrics.h"

#include <QPainter>

#include <cmath>

namespace nolvar {

namespace {

constexpr int listIndent = 4;
constexpr int markGap = Spacing::sm;
constexpr int itemGap = Spacing::xs;

} // namespace

MarkdownList::MarkdownList(const QStringList& items, bool ordered, TextStep step)
    : m_fonts(RunFonts::of(BrandText{step, false, QFont::Normal})), m_ordered(ordered) {
    // Fills the empty list through the update path, where every item counts as new. m_ordered is
    // already set, so the numbering check passes.
    update(Markdown::Block::list(items, ordered));
}

bool MarkdownList::update(const Markdown::Block& block) {
    // All refusals come before the first change, so a false result leaves the list as it was.
    const QStringList& items = block.items;
    if (block.kind != Markdown::Block::Kind::list || items.size() < m_items.size() ||
        block.ordered != m_ordered)
        return false;
    const int markerWidth = m_markerWidth;
    // Starts at the old item count, which means that no existing item has changed; the loop below
    // can only lower it.
    m_firstChanged = m_items.size();
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (items[i] != m_items[i]) {
            m_texts[size_t(i)].setRuns(Markdown::attributed(items[i]));
            m_firstChanged = std::min(m_firstChanged, i);
        }
    for (qsizetype i = m_items.size(); i < items.size(); ++i) {
        RunText mark({Markdown::Run{marker(int(i), m_ordered), false}}, m_fonts);
        // The column only grows, from its minimum of 12, so a longer marker such as "10." can
        // widen it for the whole list.
        m_markerWidth = std::max(m_markerWidth, int(std::ceil(mark.natural().width())));
        m_marks.push_back(std::move(mark));
        m_texts.emplace_back(Markdown::attributed(items[i]), m_fonts);
    }
    // A wider marker column moves every item's text.
    if (m_markerWidth != markerWidth)
        m_firstChanged = 0;
    m_items = items;
    // Changed texts can have new heights at an unchanged width, so the kept tops are dropped.
    m_topsWidth = -1;
    return true;
}

// The index can equal the item count when nothing changed; it then reads the entry after the last
// top, the full height.
int MarkdownList::unchangedAbove(int width) const {
    return topsAt(width)[m_firstChanged];
}

QString MarkdownList::marker(int index, bool ordered) {
    return ordered ? QString::number(index + 1) + QLatin1Char('.') : QStringLiteral("•");
}

int MarkdownList::textLeft() const {
    return listIndent + m_markerWidth + markGap;
}

int MarkdownList::rowHeight(qsizetype index, int width) const {
    // At least 1 point is left for the text, even in a view narrower than the marker column.
    return std::max(m_marks[size_t(index)].heightForWidth(m_markerWidth),
                    m_texts[size_t(index)].heightForWidth(std::max(1, width - textLeft())));
}

// Holds one entry more than there are items. Two rows 20 high with a gap of 4 give 0, 24 and 44:
// the gap after the last item is taken off again, and an empty list gives a single 0.
const QList<int>& MarkdownList::topsAt(int width) const {
    if (m_topsWidth != width) {
        m_tops.clear();
        int y = 0;
        for (qsizetype i = 0; i < textCount(); ++i) {
            m_tops.append(y);
            y += rowHeight(i, width) + itemGap;
        }
        m_tops.append(std::max(0, y - itemGap));
        m_topsWidth = width;
    }
    return m_tops;
}

int MarkdownList::heightForWidth(int width) const {
    return topsAt(width).last();
}

// Measures each text at its natural width, without wrapping to a view.
QSize MarkdownList::sizeHint() const {
    int width = 0;
    int height = itemGap * std::max(0, int(textCount()) - 1);
    for (size_t i = 0; i < m_texts.size(); ++i) {
        const QSizeF text = m_texts[i].natural();
        width = std::max(width, int(std::ceil(text.width())));
        height += int(std::ceil(std::max(m_marks[i].natural().height(), text.height())));
    }
    return {textLeft() + width, height};
}

QSize MarkdownList::minimumSizeHint() const {
    return {textLeft(), sizeHint().height()};
}

QRect MarkdownList::textRect(qsizetype index, int width) const {
    const QList<int>& tops = topsAt(width);
    return {textLeft(), tops[index], std::max(1, width - textLeft()), rowHeight(index, width)};
}

void MarkdownList::paint(QPainter& p, int width, const Ink& ink, const Selected& selected) const {
    const QList<int>& tops = topsAt(width);
    // QPainter reports an empty rectangle when no clip is set, so an empty one means that every
    // row is drawn.
    const QRect clip = p.clipBoundingRect().toAlignedRect();
    p.setPen(ink.text);
    for (qsizetype i = 0; i < textCount(); ++i) {
        if (!clip.isEmpty() && (tops[i + 1] < clip.top() || tops[i] > clip.bottom()))
            continue;
        // Right-aligned by hand: the marker keeps the one line it was measured on.
        const RunText& mark = m_marks[size_t(i)];
        // The marker's own width, hiding the parameter inside this loop. With a column of 18 and a
        // marker 12.5 wide, drawing starts at 4 + 18 - 12.5 = 9.5.
        const double width = mark.natural().width();
        mark.draw(p, QPointF(listIndent + m_markerWidth - width, tops[i]), std::ceil(width));
    }
    paintTexts(p, 0, textCount(), width, ink.text, ink, selected);
}

} // namespace nolvar
