/*
 * Turns a mind map into rectangles keyed by node and paints them in one widget, either as two
 * columns of branches around the centre or as an indented outline. layoutAt measures and places
 * the nodes from the stored map; heightForWidth and paintEvent each call it afresh, so no geometry
 * is cached. A new map, font or width therefore needs only updateGeometry for the height and
 * update for the drawing. Measuring and painting must agree on fonts, padding, alignment and the
 * compact flag, or text would wrap differently from the box made for it.
 */
#include "brain/views/MindMapView.h"
#include "design/OwnedMenu.h"

#include "design/BrandText.h"
#include "design/Compact.h"
#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>

namespace nolvar {

namespace {

// The two-column form uses sideGap and rowGap, the outline uses outlineGap and indent, and leafGap
// serves both.
constexpr double sideGap = 32; // centre to columns
constexpr double rowGap = 24;  // between branch rows, and branch to its leaves
constexpr double leafGap = 6;  // between leaves
constexpr double outlineGap = 16;
constexpr double indent = 24;
// These cap the text before padding, so a branch box can be 160 wide plus its left and right
// padding.
constexpr double centreMax = 192, branchMax = 160, leafMax = 192;
const QMarginsF centrePad(Spacing::lg, Spacing::smPlus, Spacing::lg, Spacing::smPlus);
const QMarginsF branchPad(Spacing::md, Spacing::xsPlus, Spacing::md, Spacing::xsPlus);

QFont centreFont() {
    return BrandText{TextStep::lg, true}.font();
}
QFont branchFont() {
    return systemFont(13, semibold);
}
QFont leafFont() {
    return systemFont(13);
}

// The wrapped size of a text at most `maxWidth` wide.
QSizeF textSize(const QString& text, const QFont& font, double maxWidth,
                Qt::Alignment align = Qt::AlignLeft) {
    const QFontMetricsF metrics(font);
    // The height of 1e6 leaves the text room to wrap freely; only the width limits it.
    const QRectF r =
        metrics.boundingRect(QRectF(0, 0, std::max(8.0, maxWidth), 1e6), int(align) | Qt::TextWordWrap, text);
    // Rounding up keeps a fraction of a point from forcing an extra wrap when the text is drawn
    // into this size. A word too long to wrap is still reported no wider than the limit.
    return {std::ceil(std::min(r.width(), std::max(8.0, maxWidth))), std::ceil(r.height())};
}

QSizeF padded(QSizeF size, const QMarginsF& pad) {
    return {size.width() + pad.left() + pad.right(), size.height() + pad.top() + pad.bottom()};
}

} // namespace

MindMapView::MindMapView(const MindMap& map, QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMap(map);
}

// Stores the map, then joins centre, branches and leaves in reading order as the accessible name,
// because the painted texts are not widgets of their own. Both the height and the drawing depend
// on the map, hence the two calls at the end.
void MindMapView::setMap(const MindMap& map) {
    m_map = map;
    QStringList texts{map.center};
    for (const auto& branch : map.branches) {
        texts.append(branch.name);
        texts.append(branch.leaves);
    }
    setAccessibleName(texts.join(QStringLiteral(", ")));
    updateGeometry();
    update();
}

// Computes frames without touching the widget, so it can be asked about a width the widget does
// not have. The outline runs one y downwards; the two-column form first measures all rows, since
// centring needs the total heights, and then places them.
MindMapView::Layout MindMapView::layoutAt(double width, bool compact) const {
    Layout layout;
    const QString centre = m_map.center;
    if (compact) {
        double y = 0;
        const QSizeF c = padded(textSize(centre, centreFont(), std::min(centreMax, width - 32)), centrePad);
        // The empty node has branch -1 and leaf -1, which gives key 0; branch 0 with leaf 2 gives
        // 1 in the upper half and 3 in the lower.
        layout.frames.insert(key({}), QRectF(QPointF(0, y), c));
        y += c.height();
        for (int b = 0; b < m_map.branches.size(); ++b) {
            const auto& branch = m_map.branches[b];
            y += outlineGap;
            const QSizeF bs = padded(
                textSize(branch.name, branchFont(), std::min(branchMax, width - indent - 24)), branchPad);
            layout.frames.insert(key({b, -1}), QRectF(QPointF(indent, y), bs));
            y += bs.height();
            for (int l = 0; l < branch.leaves.size(); ++l) {
                // The first leaf stands 8 below its branch, the following ones 6 below each other.
                y += l == 0 ? 8 : leafGap;
                const QSizeF ls =
                    textSize(branch.leaves[l], leafFont(), std::min(leafMax, width - 2 * indent));
                layout.frames.insert(key({b, l}), QRectF(QPointF(2 * indent, y), ls));
                y += ls.height();
            }
        }
        layout.height = y;
        return layout;
    }

    const QSizeF c = padded(textSize(centre, centreFont(), centreMax, Qt::AlignHCenter), centrePad);
    // Each side gets half of what the centre and its two gaps leave: at width 640 with a centre of
    // 120, (640 - 120 - 64) / 2 = 228. The floor of 40 keeps the column positive at small widths.
    const double column = std::max(40.0, (width - c.width() - 2 * sideGap) / 2);
    // One row per branch: its node and its leaves, measured for the column's width.
    struct RowBox {
        // The index in the map is kept because the rows are split into two lists, and frames are
        // keyed by the original index.
        int branch;
        QSizeF node;
        QList<QSizeF> leaves;
        double leavesWidth = 0, leavesHeight = 0, height = 0;
    };
    QList<RowBox> left, right;
    for (int b = 0; b < m_map.branches.size(); ++b) {
        const auto& branch = m_map.branches[b];
        RowBox row{
            b, padded(textSize(branch.name, branchFont(), std::min(branchMax, column - 24)), branchPad), {}};
        // Leaves get what the branch box leaves of the column: 228 - 100 - 24 = 104 for a box 100
        // wide, held between 40 and 192.
        const double room = std::clamp(column - row.node.width() - rowGap, 40.0, leafMax);
        const Qt::Alignment align = onRight(b) ? Qt::AlignLeft : Qt::AlignRight;
        for (int l = 0; l < branch.leaves.size(); ++l) {
            const QSizeF ls = textSize(branch.leaves[l], leafFont(), room, align);
            row.leaves.append(ls);
            row.leavesWidth = std::max(row.leavesWidth, ls.width());
            row.leavesHeight += ls.height() + (l > 0 ? leafGap : 0);
        }
        // The taller of box and leaf stack sets the row, so neighbouring rows cannot overlap.
        // Three leaves of 16 stack to 16 + 22 + 22 = 60, which outweighs a box of 28.
        row.height = std::max(row.node.height(), row.leavesHeight);
        (onRight(b) ? right : left).append(row);
    }
    auto columnHeight = [](const QList<RowBox>& rows) {
        double h = 0;
        for (int i = 0; i < rows.size(); ++i)
            h += rows[i].height + (i > 0 ? rowGap : 0);
        return h;
    };
    // The tallest of the three parts sets the height and the others are centred in it. Without
    // branches both columns measure 0 and the centre alone decides.
    const double height = std::max({c.height(), columnHeight(left), columnHeight(right)});
    layout.height = height;
    const double centreX = column + sideGap;
    layout.frames.insert(key({}), QRectF(QPointF(centreX, (height - c.height()) / 2), c));

    auto place = [&](const QList<RowBox>& rows, bool rightSide) {
        double y = (height - columnHeight(rows)) / 2;
        for (const RowBox& row : rows) {
            // Box and leaf stack share this middle line: in a row 60 high a box of 28 starts 16
            // below the row's top.
            const double mid = y + row.height / 2;
            // The branch sits next to the centre; its leaves lie outside it.
            const double nodeX = rightSide ? centreX + c.width() + sideGap : column - row.node.width();
            layout.frames.insert(key({row.branch, -1}),
                                 QRectF(QPointF(nodeX, mid - row.node.height() / 2), row.node));
            double ly = mid - row.leavesHeight / 2;
            for (int l = 0; l < row.leaves.size(); ++l) {
                const QSizeF ls = row.leaves[l];
                // Left leaves are set back by their own width, so their right edges line up 24
                // before the branch box.
                const double lx = rightSide ? nodeX + row.node.width() + rowGap : nodeX - rowGap - ls.width();
                layout.frames.insert(key({row.branch, l}), QRectF(QPointF(lx, ly), ls));
                ly += ls.height() + leafGap;
            }
            y += row.height + rowGap;
        }
    };
    place(right, true);
    place(left, false);
    return layout;
}

// Chooses the shape from the rectangles alone, so it serves centre to branch and branch to leaf in
// both forms. The tolerance of 1 still counts boxes that just touch as side by side.
QPainterPath MindMapView::connector(const QRectF& a, const QRectF& b) {
    QPainterPath path;
    const bool side = b.left() >= a.right() - 1 || a.left() + 1 >= b.right();
    if (side) {
        const bool toRight = b.left() >= a.right() - 1;
        const double start = toRight ? a.right() : a.left();
        const double end = toRight ? b.left() : b.right();
        const double mid = (start + end) / 2;
        path.moveTo(start, a.center().y());
        path.cubicTo(mid, a.center().y(), mid, b.center().y(), end, b.center().y());
        return path;
    }
    const double x = a.left() + 12;
    const double midY = b.center().y();
    // The corner shrinks when the child's middle is less than 6 below the parent, so the vertical
    // line never runs back upwards. With a parent at left 0 and bottom 40 and a child at left 24
    // and middle 70, the path goes down x = 12 to 64, curves to (18, 70) and ends at 24.
    const double r = std::clamp(midY - a.bottom(), 0.0, 6.0);
    path.moveTo(x, a.bottom());
    path.lineTo(x, midY - r);
    path.quadTo(x, midY, x + r, midY);
    path.lineTo(b.left(), midY);
    return path;
}

// Before the widget has a width, 640 stands in for it.
QSize MindMapView::sizeHint() const {
    return {640, heightForWidth(width() > 0 ? width() : 640)};
}

QSize MindMapView::minimumSizeHint() const {
    // The height the current width needs, so a layout never squeezes the drawing.
    return {160, heightForWidth(width() > 0 ? width() : 640)};
}

// Uses the same compact test as paintEvent, so the height asked for belongs to the form that is
// drawn. The result is rounded up with 2 to spare.
int MindMapView::heightForWidth(int width) const {
    return int(std::ceil(layoutAt(width, isCompact(this)).height)) + 2;
}

void MindMapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width can rewrap the text. Asking only when the height is off lets the exchange with
    // the parent layout come to rest.
    if (height() != heightForWidth(width()))
        updateGeometry();
    update();
}

void MindMapView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
}

void MindMapView::contextMenuEvent(QContextMenuEvent* event) {
    // The map is drawn, not laid out as labels: its texts are copied from here, one node a line.
    QStringList lines{m_map.center};
    for (const auto& branch : m_map.branches) {
        lines.append(QStringLiteral("- ") + branch.name);
        for (const QString& leaf : branch.leaves)
            lines.append(QStringLiteral("  - ") + leaf);
    }
    const QString text = lines.join(QLatin1Char('\n'));
    QMenu* menu = OwnedMenu::make(this);
    // The text is captured by value, so the action copies the map as it was when the menu opened,
    // even if setMap runs meanwhile.
    menu->addAction(tr("Copy"), this, [text] { QGuiApplication::clipboard()->setText(text); });
    OwnedMenu::exec(menu, event->globalPos());
}

void MindMapView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool compact = isCompact(this);
    // One layout serves the whole paint. It holds a frame for each branch and leaf of m_map, so
    // the lookups by key below find their rectangles.
    const Layout layout = layoutAt(width(), compact);
    const QRectF c = layout.frames.value(key({}));
    // Nodes.
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::accent.on(this));
    p.drawPath(roundedPath(c, Radius::card));
    p.setFont(centreFont());
    p.setPen(Palette::onAccent.on(this));
    p.drawText(c.marginsRemoved(centrePad),
               int(compact ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter | Qt::TextWordWrap,
               m_map.center);
    for (int b = 0; b < m_map.branches.size(); ++b) {
        const auto& branch = m_map.branches[b];
        const QRectF r = layout.frames.value(key({b, -1}));
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::surface.on(this));
        p.drawPath(roundedPath(r, Radius::control));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(seriesColor(b).on(this), 1));
        p.drawPath(innerBorderPath(r, Radius::control));
        p.setFont(branchFont());
        p.setPen(Palette::text.on(this));
        p.drawText(r.marginsRemoved(branchPad), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                   branch.name);
        p.setFont(leafFont());
        p.setPen(Palette::textMuted.on(this));
        // Has to match the alignment layoutAt measured with: only left-hand leaves of the
        // two-column form are right-aligned.
        const Qt::Alignment align = (!compact && !onRight(b)) ? Qt::AlignRight : Qt::AlignLeft;
        for (int l = 0; l < branch.leaves.size(); ++l)
            p.drawText(layout.frames.value(key({b, l})), int(align) | Qt::AlignTop | Qt::TextWordWrap,
                       branch.leaves[l]);
    }
    // Connectors over the nodes.
    p.setBrush(Qt::NoBrush);
    for (int b = 0; b < m_map.branches.size(); ++b) {
        const QRectF r = layout.frames.value(key({b, -1}));
        QPen pen(seriesColor(b).on(this), 2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        p.setPen(pen);
        p.drawPath(connector(c, r));
        QColor faded = seriesColor(b).on(this);
        // Scales the colour's own alpha instead of replacing it, so a series colour at 0.8 becomes
        // 0.44 and leaf lines stay fainter than the branch line.
        faded.setAlphaF(faded.alphaF() * 0.55f);
        pen.setColor(faded);
        pen.setWidthF(1.25);
        p.setPen(pen);
        for (int l = 0; l < m_map.branches[b].leaves.size(); ++l)
            p.drawPath(connector(r, layout.frames.value(key({b, l}))));
    }
}

} // namespace nolvar

#include "moc_MindMapView.cpp"
