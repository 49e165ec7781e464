#include "people/views/PeopleGrid.h"

#include "design/OwnMark.h"
#include "design/Palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>

namespace nolvar {

PeopleGrid::PeopleGrid(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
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
    if (m_focus >= m_people.size())
        m_focus = m_people.isEmpty() ? -1 : int(m_people.size()) - 1;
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
        if (i == m_focus && hasFocus()) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Palette::accent.on(this), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(m_frames[i]).adjusted(0.75, 0.75, -0.75, -0.75),
                                    PersonCard::radius, PersonCard::radius);
            painter.restore();
        }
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

void PeopleGrid::focusInEvent(QFocusEvent* event) {
    if (m_focus < 0 && !m_people.isEmpty())
        m_focus = 0;
    update();
    QWidget::focusInEvent(event);
}

void PeopleGrid::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void PeopleGrid::keyPressEvent(QKeyEvent* event) {
    if (m_people.isEmpty())
        return QWidget::keyPressEvent(event);
    const int last = int(m_people.size()) - 1;
    const int at = std::clamp(m_focus, 0, last);
    int next = at;
    switch (event->key()) {
    case Qt::Key_Right:
        next = at + 1;
        break;
    case Qt::Key_Left:
        next = at - 1;
        break;
    case Qt::Key_Down:
        next = at + m_columns;
        break;
    case Qt::Key_Up:
        next = at - m_columns;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit opened(m_people[at]);
        return;
    default:
        return QWidget::keyPressEvent(event);
    }
    if (next < 0 || next > last)
        return;
    m_focus = next;
    // The card the keyboard is on stays in view of the page around the grid.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            if (area->widget() && next < m_frames.size()) {
                const QPoint centre = mapTo(area->widget(), m_frames[next].center());
                area->ensureVisible(centre.x(), centre.y(), 0, m_frames[next].height() / 2 + 8);
            }
            break;
        }
    }
    update();
}

void PeopleGrid::leaveEvent(QEvent* event) {
    setHover(-1);
    QWidget::leaveEvent(event);
}

} // namespace nolvar
