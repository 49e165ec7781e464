/*
 * Lays the directory's cards out in columns and leaves measuring and painting each one to
 * PersonCard. The list view asks Look for rectangles and drawing, and Look reads the people, the
 * lock flags and the column count back from the grid through its list pointer. The people, the
 * flags and the model's lines share one index, so setPeople builds all three together, and a row
 * number from the view picks the person directly.
 */
#include "people/views/PeopleGrid.h"

#include "design/OwnMark.h"
#include "people/PeopleText.h"

#include <QPainter>
#include <QPainterPath>

namespace nolvar {

PeopleGrid::PeopleGrid(QWidget* parent) : ListView(Sizing::fitsRows, parent) {
    setAccessibleName(QStringLiteral("People"));
    setRowCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_look.list = this;
    setModel(&m_rows);
    setDelegate(&m_look);
    connect(this, &ListView::activated, this, [this](int row) {
        if (row < m_people.size())
            emit opened(m_people[row]);
    });
}

void PeopleGrid::setPeople(const QList<PersonRow>& people, const std::optional<Me>& me) {
    // Read before the model is reset, so the place to return to does not depend on what the reset
    // does to the current row.
    const int keyboard = currentRow();
    m_people = people;
    m_own.clear();
    QList<ListRows::Line> lines;
    for (const PersonRow& person : m_people) {
        m_own.append(OwnMark::applies(me, person.workspaceId));
        lines.append({person.name, false, int(lines.size()), roleLine(person)});
    }
    m_rows.reset(std::move(lines));
    // The keyboard stays on its place, or the last card when the directory got shorter.
    if (keyboard >= 0 && !m_people.isEmpty())
        setCurrentRow(std::min(keyboard, int(m_people.size()) - 1), false);
}

void PeopleGrid::setColumns(int columns) {
    // layOut divides by this count and steps by it, so it must not drop under one.
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    relayout();
}

QList<QRectF> PeopleGrid::Look::layOut(const QAbstractItemModel&, int width) const {
    const int columns = list->m_columns;
    QList<QRectF> out;
    // Three columns in a width of 648 lose 48 to the two gaps and get 200 each.
    const int cellWidth = std::max(10, (width - (columns - 1) * columnGap) / columns);
    // Heights follow the cell's width: a long phone number wraps.
    QList<int> heights;
    for (const PersonRow& person : list->m_people)
        heights.append(PersonCard::height(person, cellWidth));
    int y = 0;
    for (qsizetype start = 0; start < heights.size(); start += columns) {
        // A card keeps its own height under a shared top: heights of 80, 120 and 100 start the
        // next row 120 lower.
        int rowHeight = 0;
        for (qsizetype i = start; i < std::min(start + columns, heights.size()); ++i)
            rowHeight = std::max(rowHeight, heights[i]);
        for (qsizetype i = start; i < std::min(start + columns, heights.size()); ++i) {
            const int column = int(i - start);
            out.append(QRect(column * (cellWidth + columnGap), y, cellWidth, heights[i]));
        }
        y += rowHeight;
    }
    return out;
}

void PeopleGrid::Look::paint(QPainter& painter, const QModelIndex& index, const QRectF& rect,
                             const ListItemState& state, const QWidget* on) const {
    const int i = index.row();
    PersonCard{list->m_people[i], list->m_own[i], state.hover, state.pressed}.paint(painter, rect, on);
}

QPainterPath PeopleGrid::Look::ring(const QModelIndex&, const QRectF& rect) const {
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), PersonCard::radius, PersonCard::radius);
    return path;
}

QRect PeopleGrid::cardRect(const QString& id) const {
    for (qsizetype i = 0; i < m_people.size(); ++i)
        if (m_people[i].id == id)
            return itemRect(int(i)).toRect();
    return {};
}

std::optional<PersonCard> PeopleGrid::card(const QString& id) const {
    // The position in m_people is also the view's row, which is what the hover and press tests
    // compare.
    for (qsizetype i = 0; i < m_people.size(); ++i)
        if (m_people[i].id == id)
            return PersonCard{m_people[i], m_own[i], i == hoveredRow(), i == pressedRow()};
    return std::nullopt;
}

} // namespace nolvar

#include "moc_PeopleGrid.cpp"
