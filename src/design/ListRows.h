#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace nolvar {

// The model of a painted list whose records the list keeps itself: each line's text and description (what a
// screen reader reads), whether it is a section header (not enabled: no hover, keyboard or activation) and
// which record it shows.
class ListRows : public QAbstractListModel {
    Q_OBJECT
public:
    struct Line {
        // Most lists say nothing after a line's text.
        Line(QString text = {}, bool header = false, int record = -1, QString description = {})
            : text(std::move(text)), header(header), record(record), description(std::move(description)) {}

        QString text;
        bool header = false;
        // The record a row shows (an index into the list's records); -1 for a header.
        int record = -1;
        // What a reader hears after the text: the facts drawn beside it.
        QString description;

        friend bool operator==(const Line&, const Line&) = default;
    };

    using QAbstractListModel::QAbstractListModel;

    // Replaces every line: the views lay out again.
    void reset(QList<Line> lines);
    // Tells the views that the lines' sizes changed (same lines).
    void relayout();
    const QList<Line>& lines() const { return m_lines; }
    const Line& line(int row) const { return m_lines[row]; }
    // The line that shows a record; -1 when none.
    int rowOf(int record) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<Line> m_lines;
    QList<int> m_rowOfRecord;
};

} // namespace nolvar
