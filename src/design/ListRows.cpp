/*
 * Serves lines of text as a flat model and keeps a table from record to row, rebuilt at each
 * reset, so that rowOf needs no search.
 */
#include "design/ListRows.h"

namespace nolvar {

void ListRows::reset(QList<Line> lines) {
    beginResetModel();
    m_lines = std::move(lines);
    m_rowOfRecord.clear();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const int record = m_lines[i].record;
        if (record < 0)
            continue;
        // Records may come in any order, so gaps are filled with -1: record 2 on row 1 and record
        // 0 on row 3 give {3, -1, 1}. A record listed twice keeps its last row.
        if (record >= m_rowOfRecord.size())
            m_rowOfRecord.resize(record + 1, -1);
        m_rowOfRecord[record] = int(i);
    }
    endResetModel();
}

void ListRows::relayout() {
    // No row moves between the two signals, so there are no persistent indexes to update.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

int ListRows::rowOf(int record) const {
    return record >= 0 && record < m_rowOfRecord.size() ? m_rowOfRecord[record] : -1;
}

int ListRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant ListRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_lines[index.row()].text;
    if (role == Qt::AccessibleDescriptionRole)
        return m_lines[index.row()].description;
    return {};
}

Qt::ItemFlags ListRows::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= m_lines.size() || m_lines[index.row()].header)
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace nolvar

#include "moc_ListRows.cpp"
