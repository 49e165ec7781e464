/*
 * Wraps items into rows and gives each a frame. The row breaking in rows() is shared by
 * sizeThatFits, which measures, and place, which positions, so the height reported for a width
 * agrees with the rows later laid out at that width. The QLayout overrides feed both with the size
 * hints gathered by shownItems, and add or remove the contents margins around them. Sizes stay
 * fractional until they are handed back to Qt as whole pixels.
 */
#include "design/FlowLayout.h"

#include <QWidget>

#include <cmath>
#include <limits>

namespace nolvar {

FlowLayout::FlowLayout(double spacing, std::optional<double> lineSpacing, FlowAlignment alignment,
                       QWidget* parent)
    : QLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing), m_alignment(alignment) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, not the widgets they wrap, so only the items are deleted here.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

// Greedy, in item order. With maxWidth 100, spacing 10 and widths 40, 50, 30, the first two reach
// exactly 100 and share a row; the third would need 140 and opens the next one.
QList<FlowLayout::Row> FlowLayout::rows(double maxWidth, const QList<QSizeF>& sizes, double spacing) {
    QList<Row> result;
    Row open;
    double x = 0;
    double h = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        const double w = std::min(maxWidth, sizes[i].width());
        // The check for an open item keeps an empty row from being closed, so no blank row comes
        // before a first item.
        if (!open.items.isEmpty() && x + spacing + w > maxWidth) {
            open.width = x;
            open.height = h;
            result.append(open);
            open = Row{};
            x = 0;
            h = 0;
        }
        const double gap = open.items.isEmpty() ? 0 : spacing;
        h = std::max(h, sizes[i].height());
        open.items.append(i);
        x += w + gap;
    }
    if (!open.items.isEmpty()) {
        open.width = x;
        open.height = h;
        result.append(open);
    }
    return result;
}

QSizeF FlowLayout::sizeThatFits(std::optional<double> width, const QList<QSizeF>& sizes) const {
    // An infinite width caps nothing and never forces a break, which gives the single row.
    const double maxWidth = width.value_or(std::numeric_limits<double>::infinity());
    const QList<Row> lines = rows(maxWidth, sizes, m_spacing);
    double height = 0;
    double widest = 0;
    for (const Row& row : lines) {
        height += row.height;
        widest = std::max(widest, row.width);
    }
    // Gaps stand between rows only: three rows of 20 with a gap of 5 make 70. The lower bound
    // keeps an empty list at 0.
    height += rowGap() * std::max<qsizetype>(lines.size() - 1, 0);
    return {width ? *width : widest, height};
}

QList<QRectF> FlowLayout::place(const QRectF& bounds, const QList<QSizeF>& sizes) const {
    QList<QRectF> frames(sizes.size());
    double y = bounds.top();
    for (const Row& row : rows(bounds.width(), sizes, m_spacing)) {
        double x = bounds.left();
        if (m_alignment == FlowAlignment::center)
            x = bounds.left() + (bounds.width() - row.width) * 0.5;
        else if (m_alignment == FlowAlignment::trailing)
            x = bounds.right() - row.width;
        for (int index : row.items) {
            const QSizeF ideal = sizes[index];
            const double w = std::min(bounds.width(), ideal.width());
            // Centres the item in its row's height: 20 high in a row of 30 starts 5 down.
            frames[index] = QRectF(x, y + (row.height - ideal.height()) * 0.5, w, ideal.height());
            x += w + m_spacing;
        }
        y += row.height + rowGap();
    }
    return frames;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

// Qt walks a layout until it gets null, so an index past the end must return null.
QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

// Ownership of the item passes to the caller.
QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

// Appends sizes in step with the returned items, so index i means the same item in both; `sizes`
// must arrive empty.
QList<QLayoutItem*> FlowLayout::shownItems(QList<QSizeF>* sizes) const {
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        shown.append(item);
        sizes->append(QSizeF(item->sizeHint()));
    }
    return shown;
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    QList<QSizeF> sizes;
    shownItems(&sizes);
    // A width smaller than the margins leaves 0, not a negative line.
    const double inner = std::max(0, width - m.left() - m.right());
    // Rounded up so a fractional gap cuts nothing off: two rows of 20 with a gap of 4.5 need 45,
    // not 44.
    return int(std::ceil(sizeThatFits(inner, sizes).height())) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    QList<QSizeF> sizes;
    shownItems(&sizes);
    const QSizeF size = sizeThatFits(std::nullopt, sizes);
    return {int(std::ceil(size.width())) + m.left() + m.right(),
            int(std::ceil(size.height())) + m.top() + m.bottom()};
}

QSize FlowLayout::minimumSize() const {
    // Any width serves: rows wrap, and an item wider than the line is given the line.
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    // The base class stores the rectangle that contentsRect() reads below, so this must come
    // first.
    QLayout::setGeometry(rect);
    QList<QSizeF> sizes;
    const QList<QLayoutItem*> shown = shownItems(&sizes);
    const QRectF bounds = QRectF(contentsRect());
    const QList<QRectF> frames = place(bounds, sizes);
    for (int i = 0; i < shown.size(); ++i) {
        const QRectF& f = frames[i];
        shown[i]->setGeometry(QRect(int(std::round(f.x())), int(std::round(f.y())),
                                    int(std::round(f.width())), int(std::round(f.height()))));
    }
}

} // namespace nolvar

#include "moc_FlowLayout.cpp"
