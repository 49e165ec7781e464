/*
 * Lays out a pipe table as a flat row-by-row array of cells, header first, and paints it in an
 * outlined box that it can slide under. update() changes or appends cells and then calls
 * measure(), which rebuilds column widths, left edges and row tops. Those do not depend on the
 * view's width; the view only decides, through leftAt(), how far the grid is shifted. Cell c of
 * body row r is at (r + 1) * columns() + c, a rule that addRow(), update(), measure() and
 * textRect() share.
 */
#include "design/MarkdownTable.h"

#include "design/BrandText.h"
#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Outline.h"
#include "design/Shapes.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace nolvar {

namespace {

constexpr int cellPadX = 12;
constexpr int cellPadY = 8;
constexpr int above = 4; // space above and below the table
constexpr double cornerRadius = Radius::control;

} // namespace

MarkdownTable::MarkdownTable(const QStringList& head, const QList<QStringList>& rows) : m_head(head) {
    // The header cells must go in first, since the cell order puts them at row 0. update() then
    // adds the body rows and measures.
    addRow(head, true);
    update(Markdown::Block::table(head, rows));
}

void MarkdownTable::addRow(const QStringList& cells, bool header) {
    const RunFonts fonts{systemFont(13, header ? semibold : QFont::Normal), systemFont(13, semibold),
                         BrandText{TextStep::sm, false, QFont::Normal}.lineSpacing()};
    // Runs over the header's columns, not the row's cells: value() gives an empty string past the
    // end, and surplus cells are not reached.
    for (int c = 0; c < columns(); ++c)
        m_cells.emplace_back(Markdown::attributed(cells.value(c)), fonts);
}

bool MarkdownTable::update(const Markdown::Block& block) {
    const QList<QStringList>& rows = block.rows;
    if (block.kind != Markdown::Block::Kind::table || block.head != m_head || rows.size() < m_rows.size())
        return false;
    const QList<int> widths = m_widths;
    // One past the last old row, counting the header. With 2 old body rows this is 3, the index a
    // first added row gets.
    m_firstChangedRow = m_rows.size() + 1;
    for (qsizetype r = 0; r < m_rows.size(); ++r)
        for (int c = 0; c < columns(); ++c)
            if (const QString text = rows[r].value(c); text != m_rows[r].value(c)) {
                // With 3 columns, column 2 of body row 1 is cell (1 + 1) * 3 + 2 = 8.
                m_cells[size_t((r + 1) * columns() + c)].setRuns(Markdown::attributed(text));
                m_firstChangedRow = std::min(m_firstChangedRow, r + 1);
            }
    for (qsizetype r = m_rows.size(); r < rows.size(); ++r)
        addRow(rows[r], false);
    m_rows = rows;
    measure();
    // New column widths move every cell and the header's fill.
    if (m_widths != widths)
        m_firstChangedRow = 0;
    return true;
}

int MarkdownTable::unchangedAbove(int) const {
    // The second test also covers a table without columns, where m_tops holds nothing but the
    // height.
    if (m_firstChangedRow == 0 || m_firstChangedRow >= m_tops.size())
        return 0;
    // The row's divider, and the rounded corners of the outline that closed the table above it.
    return std::max(0, above + m_tops[m_firstChangedRow] - 1 - int(std::ceil(cornerRadius)));
}

// Columns come before rows, because a row's height depends on how its cells wrap at the final
// column widths.
void MarkdownTable::measure() {
    const int count = columns();
    const qsizetype rowCount = count == 0 ? 0 : qsizetype(m_cells.size()) / count;
    m_widths.fill(0, count);
    for (qsizetype r = 0; r < rowCount; ++r)
        for (int c = 0; c < count; ++c) {
            const int natural =
                int(std::ceil(m_cells[size_t(r * count + c)].natural().width())) + 2 * cellPadX;
            // A text 100 wide asks for 124 with its padding; one 400 wide is held to 260 and wraps
            // within 236.
            m_widths[c] = std::max(m_widths[c], std::min(maxCellWidth, natural));
        }
    m_lefts.clear();
    int x = 0;
    for (int w : m_widths) {
        m_lefts.append(x);
        x += w;
    }
    m_tops.clear();
    int y = 0;
    for (qsizetype r = 0; r < rowCount; ++r) {
        if (r > 0)
            y += 1; // the divider above each body row
        // A first row 36 high ends at 36, so the next top is 37 and its divider takes the point
        // between them.
        m_tops.append(y);
        int tallest = 0;
        for (int c = 0; c < count; ++c)
            tallest =
                std::max(tallest, m_cells[size_t(r * count + c)].heightForWidth(m_widths[c] - 2 * cellPadX));
        y += tallest + 2 * cellPadY;
    }
    m_tops.append(y);
    m_size = QSize(x, y);
}

int MarkdownTable::leftAt(int width) const {
    // A grid 500 wide in a view of 300 may stand between -200 and 0; one that fits is held at 0.
    // m_left itself is left alone, so the offset returns when the view narrows again.
    return std::clamp(m_left, std::min(0, width - m_size.width()), 0);
}

QRect MarkdownTable::textRect(qsizetype index, int width) const {
    const qsizetype r = index / columns();
    const int c = int(index % columns());
    const int w = m_widths[c] - 2 * cellPadX;
    return {leftAt(width) + m_lefts[c] + cellPadX, above + m_tops[r] + cellPadY, w,
            m_cells[size_t(index)].heightForWidth(w)};
}

// Copied cells are parted by tabs and rows by line breaks, so the text keeps the table's shape.
QChar MarkdownTable::separatorBefore(qsizetype index) const {
    return index % columns() == 0 ? QLatin1Char('\n') : QLatin1Char('\t');
}

bool MarkdownTable::slide(int dx, int width) {
    if (dx == 0 || m_size.width() <= width)
        return false;
    // Starts from the offset in effect at this width, not from a stored one that may lie beyond
    // it. The test above makes the lower bound negative, as clamp() needs its bounds in order.
    m_left = std::clamp(leftAt(width) + dx, width - m_size.width(), 0);
    return true;
}

void MarkdownTable::paint(QPainter& p, int width, const Ink& ink, const Selected& selected) const {
    // Fewer than two entries means that there is no row to draw.
    if (m_tops.size() < 2)
        return;
    const QRect box(0, above, width, m_size.height());
    const int left = leftAt(width);
    p.save();
    // Keeps cells that are slid or too wide inside the box.
    p.setClipRect(box, Qt::IntersectClip);
    // The header's fill, rounded at the box's corners.
    const QRect header =
        QRect(left, above, m_size.width(), m_tops[1] - (m_tops.size() > 2 ? 1 : 0)).intersected(box);
    p.save();
    p.setClipRect(header, Qt::IntersectClip);
    p.setRenderHint(QPainter::Antialiasing);
    // Fills the shape of the whole box, clipped to the header, so the top corners are round while
    // the edge towards the body stays straight. The header's height leaves out the divider when a
    // body row follows.
    p.fillPath(roundedPath(QRectF(box), cornerRadius), ink.fill);
    p.restore();
    const int right = std::min(width, left + m_size.width());
    // Skips the last entry of m_tops, which is the grid's height and not a row.
    for (qsizetype r = 1; r + 1 < m_tops.size(); ++r)
        p.fillRect(QRect(std::max(0, left), above + m_tops[r] - 1, right - std::max(0, left), 1), ink.line);
    paintTexts(p, 0, columns(), width, ink.muted, ink, selected);
    paintTexts(p, columns(), textCount(), width, ink.body, ink, selected);
    p.restore();
    p.save();
    // Outline::paint() is given a size and no position, so the origin moves to the box. It is
    // drawn last, over the fill and the dividers, with the box's clip already lifted.
    p.translate(box.topLeft());
    Outline::paint(p, box.size(), ink.line, cornerRadius);
    p.restore();
}

} // namespace nolvar
