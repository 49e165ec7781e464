/*
 * Draws a table as three nested widgets: the block sets the height, a clip inside it cuts the
 * rounded corners, and a grid inside that holds one label per cell. Cell text passes through
 * Markdown into the labels, the grid measures them and fixes its own size, and the block copies
 * that height. The sideways scroll position is kept nowhere but in the grid's x within the clip,
 * so whatever changes either width has to place the grid again.
 */
#include "design/TableBlock.h"

#include "design/Fonts.h"
#include "design/Markdown.h"
#include "design/Outline.h"
#include "design/Palette.h"
#include "design/RunLabel.h"
#include "design/Shapes.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace nolvar {

namespace {

constexpr int cellPadX = 12;
constexpr int cellPadY = 8;
constexpr double cornerRadius = 10;

} // namespace

// Lays its cells out itself: column widths from the widest cell (capped), row heights from the tallest.
class TableBlock::Grid : public QWidget {
public:
    Grid(const QStringList& head, const QList<QStringList>& rows, QWidget* parent)
        : QWidget(parent), m_head(head) {
        // The header goes in first so that it is row 0 of m_cells; setRows counts on this when it
        // looks for body row r at r + 1.
        addRow(head, true);
        setRows(rows);
    }

    bool setCells(const QStringList& head, const QList<QStringList>& rows) {
        // Both checks come before any label is touched, so a refusal changes nothing. An equal
        // header also guarantees the same column count.
        if (head != m_head || rows.size() < m_rows.size())
            return false;
        setRows(rows);
        return true;
    }

    QList<QList<RunLabel*>> cells() const { return m_cells; }

    void setRows(const QList<QStringList>& rows) {
        const int columns = int(m_head.size());
        // Only texts that differ from the last ones reach their labels. Reading by value(c) gives
        // an empty string for a missing cell, so short rows are fine here.
        for (qsizetype r = 0; r < m_rows.size(); ++r)
            for (int c = 0; c < columns; ++c)
                if (const QString text = rows[r].value(c); text != m_rows[r].value(c))
                    m_cells[r + 1][c]->setRuns(Markdown::attributed(text));
        // Rows past the old count are new. Qt keeps a child hidden when it is added to a parent
        // already on screen, hence the explicit show.
        for (qsizetype r = m_rows.size(); r < rows.size(); ++r) {
            addRow(rows[r], false);
            for (RunLabel* label : m_cells.last())
                label->show();
        }
        m_rows = rows;
        relayout();
    }

    QSize sizeHint() const override { return m_size; }

    void relayout() {
        const int columns = m_cells.isEmpty() ? 0 : int(m_cells.first().size());
        // Starting from zero lets a column shrink when its widest text gets shorter.
        m_widths.fill(0, columns);
        for (const auto& row : m_cells)
            for (int c = 0; c < columns; ++c) {
                // Rounded up so that a fraction of a pixel doesn't force a wrap. A text 80.3 wide
                // gives 81 + 24 = 105; one 400 wide gives 424, is capped at 260 and wraps in the
                // 236 left between the paddings.
                const int natural = int(std::ceil(row[c]->naturalWidth())) + 2 * cellPadX;
                m_widths[c] = std::max(m_widths[c], std::min(maxCellWidth, natural));
            }
        m_heights.clear();
        int y = 0;
        for (int r = 0; r < m_cells.size(); ++r) {
            if (r > 0)
                y += 1; // the divider above each body row
            int tallest = 0;
            for (int c = 0; c < columns; ++c)
                tallest = std::max(tallest, m_cells[r][c]->heightForWidth(m_widths[c] - 2 * cellPadX));
            const int height = tallest + 2 * cellPadY;
            int x = 0;
            for (int c = 0; c < columns; ++c) {
                const int w = m_widths[c] - 2 * cellPadX;
                m_cells[r][c]->setGeometry(x + cellPadX, y + cellPadY, w, m_cells[r][c]->heightForWidth(w));
                x += m_widths[c];
            }
            // The height leaves out the divider, which paintEvent adds back. With texts 20 high,
            // the header is 36, the divider sits at y 36, the first body row starts at 37 and the
            // total is 73.
            m_heights.append(height);
            y += height;
        }
        int width = 0;
        for (int w : m_widths)
            width += w;
        m_size = QSize(width, y);
        resize(m_size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (m_heights.isEmpty())
            return;
        p.fillRect(QRect(0, 0, width(), m_heights.first()), Palette::fill.on(this));
        int y = m_heights.first();
        // Must step exactly as relayout does, or the dividers drift away from the rows.
        for (int r = 1; r < m_heights.size(); ++r) {
            p.fillRect(QRect(0, y, width(), 1), Palette::line.on(this));
            y += 1 + m_heights[r];
        }
    }

private:
    void addRow(const QStringList& cells, bool header) {
        const BrandText style{TextStep::sm, false, QFont::Normal};
        QList<RunLabel*> labels;
        for (int c = 0; c < m_head.size(); ++c) {
            auto* label = new RunLabel(Markdown::attributed(cells.value(c)), style,
                                       header ? Palette::textMuted : Palette::text, this);
            label->setFonts(systemFont(13, header ? semibold : QFont::Normal), systemFont(13, semibold));
            labels.append(label);
        }
        m_cells.append(labels);
    }

    QStringList m_head;
    // The texts the labels now show, kept to find what changed in the next update.
    QList<QStringList> m_rows;
    QList<QList<RunLabel*>> m_cells;
    QList<int> m_widths;
    QList<int> m_heights;
    QSize m_size;
};

// Clips the grid to the rounded box and slides it sideways under a horizontal wheel. A scroll area would
// do the same at many times the cost, and a streamed answer makes a table in most frames.
class TableBlock::Clip : public QWidget {
public:
    Clip(Grid* grid, QWidget* parent) : QWidget(parent), m_grid(grid) { grid->setParent(this); }

    // Keeps the grid's left edge within what its width allows.
    void place(int x) { m_grid->move(std::clamp(x, std::min(0, width() - m_grid->width()), 0), 0); }

protected:
    void wheelEvent(QWheelEvent* event) override {
        // Touchpads report pixels. A plain wheel reports eighths of a degree, so a usual notch of
        // 120 moves the grid 60 pixels.
        const int dx = event->pixelDelta().isNull() ? event->angleDelta().x() / 2 : event->pixelDelta().x();
        if (dx == 0 || m_grid->width() <= width()) {
            event->ignore(); // the thread scrolls instead
            return;
        }
        place(m_grid->x() + dx);
    }

    void resizeEvent(QResizeEvent*) override {
        // A wider clip may leave a gap to the right of a grid that was slid left; placing it again
        // closes the gap. For a grid of 500 in a clip of 300, x stays between -200 and 0.
        place(m_grid->x());
        QPainterPath box = roundedPath(QRectF(rect()), cornerRadius);
        setMask(QRegion(box.toFillPolygon().toPolygon()));
    }

private:
    Grid* m_grid;
};

TableBlock::TableBlock(const QStringList& head, const QList<QStringList>& rows, QWidget* parent)
    : QWidget(parent) {
    // Made without a parent because the clip's constructor adopts it; from then on the clip
    // deletes it.
    m_grid = new Grid(head, rows, nullptr);
    m_clip = new Clip(m_grid, this);
    Outline::attach(this, Palette::line, cornerRadius);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(m_grid->sizeHint().height());
}

bool TableBlock::setCells(const QStringList& head, const QList<QStringList>& rows) {
    if (!m_grid->setCells(head, rows))
        return false;
    // Changed or added cells can alter both the height and the width, so the height is set anew
    // and the slide is clamped to the new width.
    setFixedHeight(m_grid->sizeHint().height());
    m_clip->place(m_grid->x());
    return true;
}

QList<QList<RunLabel*>> TableBlock::cellLabels() const {
    return m_grid->cells();
}

QSize TableBlock::gridSize() const {
    return m_grid->sizeHint();
}

QSize TableBlock::sizeHint() const {
    return m_grid->sizeHint();
}

QSize TableBlock::minimumSizeHint() const {
    // A minimum width of zero lets a layout make the block narrower than its grid, which is when
    // sideways scrolling starts.
    return {0, m_grid->sizeHint().height()};
}

void TableBlock::resizeEvent(QResizeEvent*) {
    m_clip->setGeometry(rect());
}

} // namespace nolvar
