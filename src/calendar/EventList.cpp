/*
 * Lists events under day labels, with labels and events as rows of one flat list. setDays()
 * flattens the days into m_places and m_rows, and activation, deletion, layout and painting all
 * find their event through the row number. The two lists and the rectangles from the layout must
 * therefore have the same length and order. Label rows have item -1 and neither open nor delete.
 */
#include "calendar/EventList.h"

#include "calendar/model/EventDraft.h"
#include "client/Reading.h"
#include "design/Compact.h"
#include "design/Fonts.h"
#include "design/Palette.h"
#include "design/Shapes.h"
#include "design/wording/Format.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace nolvar {

namespace {

// Shared by layout and painting: today's heavier text can be wider and wrap sooner, so measuring
// with another font would give a wrong height.
QFont labelFont(bool today) {
    return systemFont(13, today ? semibold : QFont::Normal);
}

} // namespace

EventList::EventList(QWidget* parent) : ListView(Sizing::fitsRows, parent) {
    setAccessibleName(QStringLiteral("Events"));
    setRowCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Set before the delegate is handed over, since its layout and painting read everything
    // through this pointer.
    m_look.list = this;
    setModel(&m_rows);
    setDelegate(&m_look);
    connect(this, &ListView::activated, this, [this](int row) {
        const Place& place = m_places[row];
        if (place.item >= 0)
            emit openRequested(m_days[place.day].items[size_t(place.item)]);
    });
}

// Only asks for the removal; the row stays until setDays() brings a list without it. False means
// the row is a label or an event that cannot be removed.
bool EventList::deleteRow(int row) {
    const Place& place = m_places[row];
    if (place.item < 0)
        return false;
    const JSON& event = m_days[place.day].items[size_t(place.item)];
    if (!EventDraft::canRemove(event))
        return false;
    emit removeRequested(event);
    return true;
}

void EventList::setDays(QList<CalendarDay> days, QString today, bool linked) {
    // The screen calls this on several model signals, often with nothing new; stopping here keeps
    // the rows and the keyboard's place untouched.
    if (days == m_days && today == m_today && linked == m_linked)
        return;
    m_days = std::move(days);
    m_today = std::move(today);
    m_linked = linked;
    // A new list: the keyboard starts again, unless it is on the list; then it stays at its place (on the
    // event after one removed).
    if (!hasKeys())
        setCurrentRow(-1, false);
    m_places.clear();
    QList<ListRows::Line> lines;
    // Numbers the events across all days, while labels get -1. A day with two events followed by a
    // day with one gives the rows label, 0, 1, label, 2, and the places {0,-1}, {0,0}, {0,1},
    // {1,-1}, {1,0}.
    int record = 0;
    for (int d = 0; d < m_days.size(); ++d) {
        m_places.append({d, -1});
        lines.append({dayLabel(m_days[d].day, m_today), true, -1});
        const JSONArray& items = m_days[d].items;
        for (int i = 0; i < int(items.size()); ++i) {
            const JSON& event = items[size_t(i)];
            QStringList parts{readText(event["title"]), eventTimeText(event)};
            for (const EventFact& fact : eventFacts(event))
                parts.append(fact.text);
            // A reader moving through the rows hears each one's day, drawn only once beside the first.
            parts.append(dayLabel(m_days[d].day, m_today));
            m_places.append({d, i});
            lines.append({parts.join(QStringLiteral(", ")), false, record++});
        }
    }
    // Done last, because once the rows change the view may ask for layout or painting, which look
    // up m_places and m_days.
    m_rows.reset(std::move(lines));
}

// Returns one rectangle per row in the order setDays() made them: a day's label, then its events.
// The loops here and there have to change together.
QList<QRectF> EventList::Look::layOut(const QAbstractItemModel&, int width) const {
    const bool compact = isCompact(list);
    QList<QRectF> out;
    double y = 0;
    for (int d = 0; d < list->m_days.size(); ++d) {
        if (d > 0)
            y += daySpacing;
        const double dayTop = y;
        const double labelRoom = compact ? width : labelWidth;
        const double labelHeight = QFontMetricsF(labelFont(list->m_days[d].day == list->m_today))
                                       .boundingRect(QRectF(0, 0, labelRoom, 1e6), Qt::TextWordWrap,
                                                     dayLabel(list->m_days[d].day, list->m_today))
                                       .height();
        double rowsLeft = 0;
        double rowsTop = y;
        if (compact) {
            out.append(QRectF(0, y, width, labelHeight));
            rowsTop = y + labelHeight + 8;
        } else {
            // The label sits 12 points down its column; its line starts with the day's rows.
            out.append(QRectF(0, y, labelWidth, 12 + labelHeight));
            // The rows' fill reaches 12 points into the gap beside the label column.
            rowsLeft = labelWidth + 16 - EventRow::padX;
        }
        // Never below zero, however narrow the view. A whole number, so the height is measured at
        // exactly the width that is drawn.
        const int rowWidth = std::max(0, int(width - rowsLeft));
        double rowY = rowsTop;
        const JSONArray& items = list->m_days[d].items;
        for (int i = 0; i < int(items.size()); ++i) {
            const int h = EventRow{items[size_t(i)], list->m_linked}.heightFor(rowWidth);
            out.append(QRectF(rowsLeft, rowY, rowWidth, h));
            rowY += h;
        }
        // A day ends below the taller of its rows and its label. Beside the label column, a label
        // 16 high ends at 28 and a single row of 44 ends at 44, so the day takes 44; a label
        // wrapped to 48 ends at 60 and wins. In compact mode the rows already start under the
        // label.
        y = std::max(rowY, compact ? rowsTop : dayTop + 12 + labelHeight);
    }
    return out;
}

void EventList::Look::paint(QPainter& painter, const QModelIndex& index, const QRectF& rect,
                            const ListItemState& state, const QWidget* on) const {
    const Place& place = list->m_places[index.row()];
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the branch, so a past day's label and its events fade alike.
    painter.setOpacity(list->dayOpacity(place.day));
    if (place.item >= 0) {
        EventRow{list->m_days[place.day].items[size_t(place.item)], list->m_linked, state.hover,
                 state.pressed}
            .paint(painter, rect, on);
        return;
    }
    const bool compact = isCompact(list);
    const bool isToday = list->m_days[place.day].day == list->m_today;
    painter.setFont(labelFont(isToday));
    painter.setPen(isToday ? Palette::brandText.on(on) : Palette::textMuted.on(on));
    // The wide layout made the label's rectangle 12 points taller for this offset; the compact one
    // did not.
    painter.drawText(compact ? rect : rect.adjusted(0, 12, 0, 0),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     dayLabel(list->m_days[place.day].day, list->m_today));
}

QPainterPath EventList::Look::ring(const QModelIndex&, const QRectF& rect) const {
    // The radius shrinks by the same 0.75 as the sides, which keeps the ring's corners parallel to
    // the row's. A row of 100 by 40 gives a ring of 98.5 by 38.5.
    return roundedPath(rect.adjusted(0.75, 0.75, -0.75, -0.75), EventRow::radius - 0.75);
}

QStringList EventList::dayLabels() const {
    QStringList labels;
    for (const CalendarDay& day : m_days)
        labels.append(dayLabel(day.day, m_today));
    return labels;
}

QStringList EventList::rowTexts() const {
    QStringList texts;
    for (const CalendarDay& day : m_days) {
        for (const JSON& event : day.items) {
            QStringList facts;
            for (const EventFact& fact : eventFacts(event))
                facts.append(fact.text);
            // The facts part is kept even when empty, so the source name, added only while linked,
            // stays fifth.
            QStringList parts{dayLabel(day.day, m_today), eventTimeText(event), readText(event["title"]),
                              facts.join(QStringLiteral(" · "))};
            if (m_linked)
                parts.append(eventSourceName(event));
            texts.append(parts.join(QStringLiteral(" | ")));
        }
    }
    return texts;
}

QStringList EventList::titleLines(int day, int item) const {
    const QRectF rect = rowRect(day, item);
    // Also guards the lookup below: a day or item that is not in the list has no place, so its
    // rectangle is empty.
    if (rect.isEmpty())
        return {};
    return EventRow{m_days[day].items[size_t(item)], m_linked}.titleLines(int(rect.width()));
}

double EventList::dayOpacity(int day) const {
    if (day < 0 || day >= m_days.size())
        return 1;
    // Compares the keys as text, so they must sort in date order. Today is not less than itself
    // and stays at full strength.
    return m_days[day].day < m_today ? 0.6 : 1.0;
}

QRectF EventList::rowRect(int day, int item) const {
    // Labels are stored with item -1, so without this test a negative item would return a label's
    // rectangle.
    if (item < 0)
        return {};
    for (qsizetype i = 0; i < m_places.size(); ++i)
        if (m_places[i].day == day && m_places[i].item == item)
            return itemRect(int(i));
    return {};
}

} // namespace nolvar

#include "moc_EventList.cpp"
