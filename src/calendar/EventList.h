#pragma once

#include "calendar/CalendarDay.h"
#include "calendar/EventRow.h"

#include <QList>
#include <QRectF>
#include <QWidget>

namespace nolvar {

// The calendar's days: each day's label (in a 120-point column, or above its rows when compact) and its
// events as EventRows, days 24 points apart, days before today at 60% opacity. It lays itself out for
// its width and draws only what the exposed area holds, so a long list costs little. A click on a row
// asks to open that event.
class EventList : public QWidget {
    Q_OBJECT
public:
    explicit EventList(QWidget* parent = nullptr);

    static constexpr int labelWidth = 120;
    static constexpr int daySpacing = 24;

    void setDays(QList<CalendarDay> days, QString today, bool linked);

    // One label or one event as laid out, in widget coordinates.
    struct Line {
        int day = 0;
        int item = -1; // -1 for the day's label
        QRectF rect;
    };
    const QList<Line>& lines() const { return m_lines; }
    const QList<CalendarDay>& days() const { return m_days; }
    // The label of each day as shown.
    QStringList dayLabels() const;
    // Each row as "day label | times | title | facts | source" (source only while linked), for tests.
    QStringList rowTexts() const;
    // The opacity a day is drawn at.
    double dayOpacity(int day) const;
    // The rectangle of an event's row (in the day at `day`, item `item`); empty when there is none.
    QRectF rowRect(int day, int item) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void openRequested(const nolvar::JSON& event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QList<Line> layoutFor(int width, int* height) const;
    void relayout();
    int lineAt(const QPoint& point) const;
    EventRow rowOf(int line) const;

    QList<CalendarDay> m_days;
    QString m_today;
    bool m_linked = true;
    QList<Line> m_lines;
    int m_height = 0;
    int m_hover = -1;
    int m_pressed = -1;
};

} // namespace nolvar
