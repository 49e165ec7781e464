#pragma once

#include "client/Me.h"
#include "people/PersonRow.h"
#include "people/views/PersonCard.h"

#include <QList>
#include <QWidget>

#include <optional>

namespace nolvar {

// The directory's cards in one, two or three columns (24 points apart, rows without a gap, each row as tall
// as its tallest card), drawn by one painter: only the cards in view are painted, so a long directory costs
// no more than a short one. A click on a card reports its person.
class PeopleGrid : public QWidget {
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
    int keyboardCard() const { return m_focus; }
    // The card as it is drawn now, with its hover and press state.
    std::optional<PersonCard> card(const QString& id) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void opened(const nolvar::PersonRow& person);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void relayout();
    // The frames of all cards laid out for a width, and the total height.
    QList<QRect> frames(int width, int* total) const;
    int indexAt(const QPoint& point) const;
    void setHover(int index);

    QList<PersonRow> m_people;
    QList<bool> m_own;
    QList<int> m_heights;
    QList<QRect> m_frames;
    int m_columns = 3;
    int m_hover = -1;
    int m_pressed = -1;
    int m_focus = -1;
};

} // namespace nolvar
