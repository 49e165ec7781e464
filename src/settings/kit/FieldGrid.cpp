/*
 * Places its items row by row in equal columns whose number follows the width. One pass,
 * arrange(), serves both measuring and placing, so the height reported for a width is the height
 * that setGeometry() fills. The layout owns its items and deletes those still in it at the end.
 */
#include "settings/kit/FieldGrid.h"

#include <QWidget>

#include <algorithm>

namespace nolvar {

FieldGrid::FieldGrid(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

FieldGrid::~FieldGrid() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

int FieldGrid::columnsFor(int width) {
    // The last column needs no gap after it, so one gap is added to the width: 496 gives 512 / 256
    // = 2 columns, 495 gives 511 / 256 = 1. Narrower than one column still gives 1.
    return std::max(1, (width + gap) / (minColumn + gap));
}

void FieldGrid::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* FieldGrid::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FieldGrid::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FieldGrid::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FieldGrid::sizeHint() const {
    return {minColumn, arrange(QRect(0, 0, minColumn, 0), false)};
}

QSize FieldGrid::minimumSize() const {
    return {std::min(minColumn, 120), 0};
}

void FieldGrid::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FieldGrid::arrange(const QRect& rect, bool apply) const {
    QList<QLayoutItem*> shown;
    // Empty items, such as those of hidden widgets, take no cell, so later ones close up.
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            shown.append(item);
    const int columns = columnsFor(rect.width());
    const int cell = std::max(1, (rect.width() - gap * (columns - 1)) / columns);
    int y = rect.y();
    int used = 0;
    for (int start = 0; start < shown.size(); start += columns) {
        int rowHeight = 0;
        for (int i = start; i < std::min<int>(start + columns, shown.size()); ++i) {
            QLayoutItem* item = shown.at(i);
            const int h = item->hasHeightForWidth() ? item->heightForWidth(cell) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
            if (apply)
                item->setGeometry(QRect(rect.x() + (i - start) * (cell + gap), y, cell, h));
        }
        y += rowHeight + gap;
        // Leaves out the gap after the last row; with nothing shown the height stays 0.
        used = y - gap - rect.y();
    }
    return used;
}

} // namespace nolvar

#include "moc_FieldGrid.cpp"
