#pragma once

#include <QLayout>
#include <QList>

namespace nolvar {

// Lays fields out in as many columns of at least 240 points as fit, 16 points apart both ways, each item at
// the top of its cell.
class FieldGrid : public QLayout {
    Q_OBJECT
public:
    static constexpr int minColumn = 240;
    static constexpr int gap = 16;

    explicit FieldGrid(QWidget* parent = nullptr);
    ~FieldGrid() override;

    static int columnsFor(int width);

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays out (when `apply`) and returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
};

} // namespace nolvar
