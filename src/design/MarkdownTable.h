#pragma once

#include "design/MarkdownPiece.h"

#include <vector>

namespace nolvar {

// One pipe table, 4 points above and below: a header row on the fill colour, a divider before each body
// row, cells at most 260 points wide that wrap, all in a rounded outline as wide as the view. A table
// wider than that slides sideways under a horizontal wheel. Each body row shows exactly as many cells as
// the header has: missing cells are empty, extra ones are left out.
class MarkdownTable final : public MarkdownPiece {
public:
    MarkdownTable(const QStringList& head, const QList<QStringList>& rows);

    static constexpr int maxCellWidth = 260;

    // Updates the cells that changed and adds new rows. False when the header changed or rows were taken
    // away.
    bool update(const Markdown::Block& block) override;
    int unchangedAbove(int width) const override;

    // The grid's natural size: its columns' widths and rows' heights.
    QSize gridSize() const { return m_size; }
    int columns() const { return int(m_head.size()); }
    // How far the grid is slid to the left, in points.
    int slid() const { return -m_left; }

    int heightForWidth(int) const override { return m_size.height() + 8; }
    QSize sizeHint() const override { return m_size + QSize(0, 8); }
    QSize minimumSizeHint() const override { return {0, m_size.height() + 8}; }

    // The cells row by row, the header first.
    qsizetype textCount() const override { return qsizetype(m_cells.size()); }
    const RunText& text(qsizetype index) const override { return m_cells[size_t(index)]; }
    QRect textRect(qsizetype index, int width) const override;
    QChar separatorBefore(qsizetype index) const override;

    void paint(QPainter& p, int width, const Ink& ink, const Selected& selected) const override;
    bool slide(int dx, int width) override;

private:
    void addRow(const QStringList& cells, bool header);
    void measure();
    // The grid's left edge at `width`: within what the grid's width allows.
    int leftAt(int width) const;

    QStringList m_head;
    QList<QStringList> m_rows;
    std::vector<RunText> m_cells;
    QList<int> m_widths; // each column's, with its padding
    QList<int> m_lefts;  // each column's left edge
    QList<int> m_tops;   // each row's top, and the grid's height after them
    QSize m_size;
    int m_left = 0;
    qsizetype m_firstChangedRow = 0; // the header is row 0
};

} // namespace nolvar
