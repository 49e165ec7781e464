#pragma once

#include "calendar/EventRow.h"
#include "calendar/model/CalendarDay.h"
#include "design/ListRows.h"
#include "design/ListView.h"

#include <QList>
#include <QRectF>

namespace nolvar {

// The calendar's days: each day's label (in a 120-point column, or above its rows when compact) and its
// events as EventRows, days 24 points apart, days before today at 60% opacity. It lays itself out for
// its width and draws only what the exposed area holds, so a long list costs little. A click on a row, or
// Return on the row chosen with the arrow keys, asks to open that event.
class EventList : public ListView {
    Q_OBJECT
public:
    explicit EventList(QWidget* parent = nullptr);

    static constexpr int labelWidth = 120;
    static constexpr int daySpacing = 24;

    void setDays(QList<CalendarDay> days, QString today, bool linked);

    const QList<CalendarDay>& days() const { return m_days; }
    // The label of each day as shown.
    QStringList dayLabels() const;
    // Each row as "day label | times | title | facts | source" (source only while linked), for tests.
    QStringList rowTexts() const;
    // The opacity a day is drawn at.
    double dayOpacity(int day) const;
    // The rectangle of an event's row (in the day at `day`, item `item`); empty when there is none.
    QRectF rowRect(int day, int item) const;
    // The title of an event's row as it is drawn now, line by line.
    QStringList titleLines(int day, int item) const;
    // The line the keyboard is on; -1 for none.
    int currentLine() const { return currentRow(); }

signals:
    void openRequested(const nolvar::JSON& event);
    // Delete on the keyboard's event, when it can be removed.
    void removeRequested(const nolvar::JSON& event);

protected:
    bool deleteRow(int row) override;

private:
    // Which day and event a line shows (item -1 for the day's label).
    struct Place {
        int day = 0;
        int item = -1;
    };
    struct Look : ListDelegate {
        const EventList* list = nullptr;
        QList<QRectF> layOut(const QAbstractItemModel& model, int width) const override;
        void paint(QPainter& painter, const QModelIndex& index, const QRectF& rect,
                   const ListItemState& state, const QWidget* on) const override;
        QPainterPath ring(const QModelIndex& index, const QRectF& rect) const override;
    };

    QList<CalendarDay> m_days;
    QString m_today;
    bool m_linked = true;
    QList<Place> m_places;
    ListRows m_rows;
    Look m_look;
};

} // namespace nolvar
