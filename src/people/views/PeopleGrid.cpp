#include "people/views/PeopleGrid.h"

#include "design/OwnMark.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace nolvar {

PeopleGrid::PeopleGrid(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PeopleGrid::setPeople(const QList<PersonRow>& people, const std::optional<Me>& me) {
    m_people = people;
    m_own.clear();
    m_heights.clear();
    for (const PersonRow& person : m_people) {
        m_own.append(OwnMark::applies(me, person.workspaceId));
        m_heights.append(PersonCard::height(person));
    }
    m_hover = -1;
    m_pressed = -1;
    relayout();
}

void PeopleGrid::setColumns(int columns) {
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    relayout();
}

QList<QRect> PeopleGrid::frames(int width, int* total) const {
    QList<QRect> out;
    const int cellWidth = std::max(10, (width - (m_columns - 1) * columnGap) / m_columns);
    int y = 0;
    for (qsizetype start = 0; start < m_people.size(); start += m_columns) {
        int rowHeight = 0;
        for (qsizetype i = start; i < std::min(start + m_columns, m_people.size()); ++i)
            rowHeight = std::max(rowHeight, m_heights[i]);
        for (qsizetype i = start; i < std::min(start + m_columns, m_people.size()); ++i) {
            const int column = int(i - start);
            out.append(QRect(column * (cellWidth + columnGap), y, cellWidth, m_heights[i]));
        }
        y += rowHeight;
    }
    if (total)
        *total = y;
    return out;
}

int PeopleGrid::heightForWidth(int width) const {
    int total = 0;
    frames(width, &total);
    return total;
}

QSize PeopleGrid::sizeHint() const {
    return {600, heightForWidth(600)};
}

QSize PeopleGrid::minimumSizeHint() const {
    return {0, 0};
}

void PeopleGrid::relayout() {
    m_frames = frames(width(), nullptr);
    updateGeometry();
    update();
}

void PeopleGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_frames = frames(width(), nullptr);
}

QRect PeopleGrid::cardRect(const QString& id) const {
    for (qsizetype i = 0; i < m_people.size() && i < m_frames.size(); ++i)
        if (m_people[i].id == id)
            return m_frames[i];
    return {};
}

std::optional<PersonCard> PeopleGrid::card(const QString& id) const {
    for (qsizetype i = 0; i < m_people.size(); ++i)
        if (m_people[i].id == id)
            return PersonCard{m_people[i], m_own[i], i == m_hover, i == m_pressed};
    return std::nullopt;
}

void PeopleGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    for (qsizetype i = 0; i < m_people.size() && i < m_frames.size(); ++i) {
        if (!event->rect().intersects(m_frames[i]))
            continue;
        const PersonCard look{m_people[i], m_own[i], i == m_hover, i == m_pressed};
        look.paint(painter, QRectF(m_frames[i]), this);
    }
}

int PeopleGrid::indexAt(const QPoint& point) const {
    for (qsizetype i = 0; i < m_frames.size(); ++i)
        if (m_frames[i].contains(point))
            return int(i);
    return -1;
}

void PeopleGrid::setHover(int index) {
    if (index == m_hover)
        return;
    m_hover = index;
    setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void PeopleGrid::mouseMoveEvent(QMouseEvent* event) {
    setHover(indexAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void PeopleGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = indexAt(event->position().toPoint());
    update();
}

void PeopleGrid::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = std::exchange(m_pressed, -1);
    update();
    if (event->button() == Qt::LeftButton && pressed >= 0 &&
        pressed == indexAt(event->position().toPoint()) && pressed < m_people.size())
        emit opened(m_people[pressed]);
}

void PeopleGrid::leaveEvent(QEvent* event) {
    setHover(-1);
    QWidget::leaveEvent(event);
}

} // namespace nolvar
