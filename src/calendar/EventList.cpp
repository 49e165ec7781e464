#include "calendar/EventList.h"

#include "client/Reading.h"
#include "design/Compact.h"
#include "design/Fonts.h"
#include "design/Format.h"
#include "design/Palette.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace nolvar {

namespace {

QFont labelFont(bool today) {
    return systemFont(13, today ? semibold : QFont::Normal);
}

} // namespace

EventList::EventList(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void EventList::setDays(QList<CalendarDay> days, QString today, bool linked) {
    if (days == m_days && today == m_today && linked == m_linked)
        return;
    m_days = std::move(days);
    m_today = std::move(today);
    m_linked = linked;
    m_hover = -1;
    m_pressed = -1;
    relayout();
}

QList<EventList::Line> EventList::layoutFor(int width, int* height) const {
    const bool compact = isCompact(this);
    QList<Line> lines;
    double y = 0;
    for (int d = 0; d < m_days.size(); ++d) {
        if (d > 0)
            y += daySpacing;
        const double dayTop = y;
        const double labelRoom = compact ? width : labelWidth;
        const double labelHeight = QFontMetricsF(labelFont(m_days[d].day == m_today))
                                       .boundingRect(QRectF(0, 0, labelRoom, 1e6), Qt::TextWordWrap,
                                                     dayLabel(m_days[d].day, m_today))
                                       .height();
        double rowsLeft = 0;
        double rowsTop = y;
        if (compact) {
            lines.append({d, -1, QRectF(0, y, width, labelHeight)});
            rowsTop = y + labelHeight + 8;
        } else {
            lines.append({d, -1, QRectF(0, y + 12, labelWidth, labelHeight)});
            // The rows' fill reaches 12 points into the gap beside the label column.
            rowsLeft = labelWidth + 16 - EventRow::padX;
        }
        const int rowWidth = std::max(0, int(width - rowsLeft));
        double rowY = rowsTop;
        const JSONArray& items = m_days[d].items;
        for (int i = 0; i < int(items.size()); ++i) {
            const int h = EventRow{items[size_t(i)], m_linked}.heightFor(rowWidth);
            lines.append({d, i, QRectF(rowsLeft, rowY, rowWidth, h)});
            rowY += h;
        }
        y = std::max(rowY, compact ? rowsTop : dayTop + 12 + labelHeight);
    }
    *height = int(std::ceil(y));
    return lines;
}

void EventList::relayout() {
    m_lines = layoutFor(width(), &m_height);
    updateGeometry();
    update();
}

int EventList::heightForWidth(int width) const {
    int height = 0;
    layoutFor(width, &height);
    return height;
}

QSize EventList::sizeHint() const {
    return {600, m_height};
}

void EventList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void EventList::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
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
            QStringList parts{dayLabel(day.day, m_today), eventTimeText(event), readText(event["title"]),
                              facts.join(QStringLiteral(" · "))};
            if (m_linked)
                parts.append(eventSourceName(event));
            texts.append(parts.join(QStringLiteral(" | ")));
        }
    }
    return texts;
}

double EventList::dayOpacity(int day) const {
    if (day < 0 || day >= m_days.size())
        return 1;
    return m_days[day].day < m_today ? 0.6 : 1.0;
}

QRectF EventList::rowRect(int day, int item) const {
    for (const Line& line : m_lines)
        if (line.day == day && line.item == item && item >= 0)
            return line.rect;
    return {};
}

EventRow EventList::rowOf(int index) const {
    const Line& line = m_lines[index];
    return EventRow{m_days[line.day].items[size_t(line.item)], m_linked, index == m_hover,
                    index == m_pressed};
}

void EventList::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF exposed = event->rect();
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (!line.rect.intersects(exposed))
            continue;
        painter.setOpacity(dayOpacity(line.day));
        if (line.item >= 0) {
            rowOf(i).paint(painter, line.rect, this);
            continue;
        }
        const bool isToday = m_days[line.day].day == m_today;
        painter.setFont(labelFont(isToday));
        painter.setPen(isToday ? Palette::brandText.on(this) : Palette::textMuted.on(this));
        const QString label = dayLabel(m_days[line.day].day, m_today);
        painter.drawText(line.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label);
    }
}

int EventList::lineAt(const QPoint& point) const {
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].item >= 0 && m_lines[i].rect.contains(point))
            return i;
    return -1;
}

void EventList::mouseMoveEvent(QMouseEvent* event) {
    const int at = lineAt(event->position().toPoint());
    if (at != m_hover) {
        m_hover = at;
        setCursor(at >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void EventList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = lineAt(event->position().toPoint());
    update();
}

void EventList::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = m_pressed;
    m_pressed = -1;
    update();
    if (event->button() != Qt::LeftButton || pressed < 0 || lineAt(event->position().toPoint()) != pressed)
        return;
    const Line& line = m_lines[pressed];
    emit openRequested(m_days[line.day].items[size_t(line.item)]);
}

void EventList::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (m_hover >= 0) {
        m_hover = -1;
        update();
    }
}

} // namespace nolvar
