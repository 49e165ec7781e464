#pragma once

#include "client/Me.h"
#include "design/ListRows.h"
#include "design/ListView.h"
#include "people/PersonRow.h"
#include "people/views/PersonCard.h"

#include <QList>

#include <optional>

namespace nolvar {

// The directory's cards in one, two or three columns (24 points apart, rows without a gap, each row as tall
// as its tallest card), drawn by one painter: only the cards in view are painted, so a long directory costs
// no more than a short one. A click on a card reports its person.
class PeopleGrid : public ListView {
    Q_OBJECT
public:
    explicit PeopleGrid(QWidget* parent = nullptr);

    static constexpr int columnGap = 24;

    void setPeople(const QList<PersonRow>& people, const std::optional<Me>& me);
    void setColumns(int columns);
    int columns() const { return m_columns; }
    const QList<PersonRow>& people() const { return m_people; }
    // The card of the person with this id in the grid's coordinates; empty when it is not shown.
    QRect cardRect(const QString& id) const;
    // The card the keyboard is on (-1 for none): arrows move it, Return or Space opens it.
    int keyboardCard() const { return currentRow(); }
    // The card as it is drawn now, with its hover and press state.
    std::optional<PersonCard> card(const QString& id) const;

signals:
    void opened(const nolvar::PersonRow& person);

private:
    struct Look : ListDelegate {
        const PeopleGrid* list = nullptr;
        QList<QRectF> layOut(const QAbstractItemModel& model, int width) const override;
        void paint(QPainter& painter, const QModelIndex& index, const QRectF& rect,
                   const ListItemState& state, const QWidget* on) const override;
        QPainterPath ring(const QModelIndex& index, const QRectF& rect) const override;
    };

    QList<PersonRow> m_people;
    QList<bool> m_own;
    int m_columns = 3;
    ListRows m_rows;
    Look m_look;
};

} // namespace nolvar
