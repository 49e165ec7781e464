#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QScrollArea;

namespace nolvar {

class RunLabel;

// One pipe table: a header row on the fill colour, a divider before each body row, cells at most 260
// points wide that wrap; a table wider than the space scrolls sideways. Each body row shows exactly as
// many cells as the header has: missing cells are empty, extra ones are left out.
class TableBlock : public QWidget {
    Q_OBJECT
public:
    TableBlock(const QStringList& head, const QList<QStringList>& rows, QWidget* parent = nullptr);

    static constexpr int maxCellWidth = 260;

    // Updates the cells that changed and adds new rows, keeping the other cells' labels. False, leaving
    // the table as it was, when the header changed or rows were taken away.
    bool setCells(const QStringList& head, const QList<QStringList>& rows);

    // The cell labels row by row (the header first), each row as wide as the header.
    QList<QList<RunLabel*>> cellLabels() const;
    // The grid's natural size (its columns' widths and rows' heights).
    QSize gridSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Grid;
    class Clip;
    Grid* m_grid;
    Clip* m_clip;
};

} // namespace nolvar
