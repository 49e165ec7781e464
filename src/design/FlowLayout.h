#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace nolvar {

// Where each row of a flow sits across its width.
enum class FlowAlignment { leading, center, trailing };

// Places its items left to right in the order given and starts a new row below whenever the next item
// would not fit in the width that is left, as words wrap in a paragraph. Items are measured at their size
// hint; an item wider than the line counts as exactly the line's width. Hidden widgets take no place.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    // One row: the positions of its items, the sum of their (capped) widths and gaps, the tallest height.
    struct Row {
        QList<int> items;
        double width = 0;
        double height = 0;

        friend bool operator==(const Row&, const Row&) = default;
    };

    explicit FlowLayout(double spacing, std::optional<double> lineSpacing = std::nullopt,
                        FlowAlignment alignment = FlowAlignment::leading, QWidget* parent = nullptr);
    ~FlowLayout() override;

    double flowSpacing() const { return m_spacing; }
    // The gap between rows: `lineSpacing` when given, else `spacing`.
    double rowGap() const { return m_lineSpacing.value_or(m_spacing); }
    FlowAlignment alignment() const { return m_alignment; }

    // The geometry, over the items' ideal sizes; no state is kept between calls.
    static QList<Row> rows(double maxWidth, const QList<QSizeF>& sizes, double spacing);
    // Without a width every item stands on one row. The width reported is the one offered, when offered.
    QSizeF sizeThatFits(std::optional<double> width, const QList<QSizeF>& sizes) const;
    // The frame of each item inside `bounds`, in item order.
    QList<QRectF> place(const QRectF& bounds, const QList<QSizeF>& sizes) const;

    void addWidget(QWidget* widget) { QLayout::addWidget(widget); }
    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The visible items and their ideal sizes.
    QList<QLayoutItem*> shownItems(QList<QSizeF>* sizes) const;

    QList<QLayoutItem*> m_items;
    double m_spacing;
    std::optional<double> m_lineSpacing;
    FlowAlignment m_alignment;
};

} // namespace nolvar
