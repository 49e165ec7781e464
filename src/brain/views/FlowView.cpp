/*
 * Draws two kinds of diagram, a chain of steps and a link between two things, each as a single
 * widget without children. In both, layoutAt turns a width into frames and a total height;
 * heightForWidth uses the height and paintEvent draws into the frames, so what is measured and
 * what is painted come from the same numbers. Nothing is cached: the frames are worked out again
 * on each call. The text copied from the context menu is the one given as the accessible name.
 */
#include "brain/views/FlowView.h"
#include "design/OwnedMenu.h"

#include "design/BrandText.h"
#include "design/Compact.h"
#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>

namespace nolvar {

namespace {

// Measuring and painting both take their fonts from these helpers. A font changed in only one of
// the two places would make text overflow its frame or wrap differently from the measured lines.
QFont labelFont() {
    return systemFont(15, semibold);
}
QFont whenFont() {
    return systemFont(11, semibold);
}
QFont whatFont() {
    return systemFont(13);
}
QFont chipFont() {
    return systemFont(13);
}
BrandText captionStyle() {
    return BrandText{TextStep::base};
}

// The size of `text` wrapped at `maxWidth`, in whole points rounded up so that a fraction does not
// cut or rewrap it. Widths under 8 count as 8, which keeps a very narrow widget from passing a
// zero or negative width, and a word too long to break is reported no wider than the limit.
QSizeF wrapped(const QString& text, const QFont& font, double maxWidth) {
    const QRectF r =
        QFontMetricsF(font).boundingRect(QRectF(0, 0, std::max(8.0, maxWidth), 1e6), Qt::TextWordWrap, text);
    return {std::ceil(std::min(r.width(), std::max(8.0, maxWidth))), std::ceil(r.height())};
}

// A rounded card or chip: surface fill and a 1-point outline in the line colour.
void paintCard(QPainter& p, const QRectF& r, const QWidget* w) {
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::surface.on(w));
    p.drawPath(roundedPath(r, Radius::control));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Palette::line.on(w), 1));
    p.drawPath(innerBorderPath(r, Radius::control));
}

void copyMenu(QWidget* owner, QContextMenuEvent* event, const QString& text) {
    QMenu* menu = OwnedMenu::make(owner);
    menu->addAction(QObject::tr("Copy"), owner, [text] { QGuiApplication::clipboard()->setText(text); });
    OwnedMenu::exec(menu, event->globalPos());
}

// Caption lines in the intro style: the brand text font and its line spacing.
void paintCaption(QPainter& p, const QRectF& r, const QString& text, const QWidget* w) {
    p.setFont(captionStyle().font());
    p.setPen(Palette::text.on(w));
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

} // namespace

FlowView::FlowView(const analysis::Flow& flow, QWidget* parent) : QWidget(parent), m_flow(flow) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(analysis::flowLabel(flow));
}

// The padding is 12 on each side and 6 above and below, and paintEvent must inset by the same
// amounts. With a `what` of 100 by 16 and a `when` of 40 by 14, the text takes 100 by 30 and the
// card 124 by 42.
QSizeF FlowView::cardSize(const analysis::Step& step, double maxWidth) const {
    const double inner = maxWidth - 24;
    QSizeF text = wrapped(step.what, whatFont(), inner);
    if (!step.when.isEmpty()) {
        const QSizeF when = wrapped(step.when, whenFont(), inner);
        text = QSizeF(std::max(text.width(), when.width()), text.height() + when.height());
    }
    return {text.width() + 24, text.height() + 12};
}

// Cards come out in step order, one per step, which lets paintEvent use a card's index to find its
// step. There is one arrow fewer than there are cards, since the last card has none after it.
FlowView::Layout FlowView::layoutAt(double width, bool compact) const {
    Layout layout;
    double y = 4;
    if (!m_flow.label.isEmpty()) {
        const QSizeF s = wrapped(m_flow.label, labelFont(), width);
        layout.label = QRectF(QPointF(0, y), s);
        y += s.height() + 8;
    }
    const int n = int(m_flow.steps.size());
    if (compact) {
        for (int i = 0; i < n; ++i) {
            const QSizeF card = cardSize(m_flow.steps[i], width);
            layout.cards.append(QRectF(QPointF(0, y), card));
            y += card.height();
            if (i + 1 < n) {
                y += 6;
                // Two cards 40 high without a label: the first spans 4 to 44, the arrow 50 to 68,
                // the second 74 to 114, and the height becomes 118 with the margin below.
                layout.arrows.append(QRectF(12, y, 18, 18));
                y += 18 + 6;
            }
        }
    } else {
        // Each unit is a card and the arrow after it, so the two always wrap together.
        QList<QSizeF> units;
        QList<QSizeF> cards;
        for (int i = 0; i < n; ++i) {
            // The room for the gap and the arrow is taken off before the card is measured, so that
            // a card with wrapped text still fits on the row with its arrow. The last card gets
            // the full width.
            const double arrow = i + 1 < n ? 8 + 18 : 0;
            const QSizeF card = cardSize(m_flow.steps[i], width - arrow);
            cards.append(card);
            units.append(QSizeF(card.width() + arrow, std::max(card.height(), 18.0)));
        }
        FlowLayout flow(8, 6);
        const QList<QRectF> frames = flow.place(QRectF(0, y, width, 1e6), units);
        // Starts at the top of the rows, so a flow without steps adds no height.
        double bottom = y;
        for (int i = 0; i < n && i < frames.size(); ++i) {
            const QRectF unit = frames[i];
            // The unit is as high as the taller of card and arrow, so both are centred on its
            // middle. In a unit 126 wide the card takes 100 and the arrow starts 8 after it, at
            // 108.
            const QRectF card(QPointF(unit.left(), unit.center().y() - cards[i].height() / 2), cards[i]);
            layout.cards.append(card);
            if (i + 1 < n)
                layout.arrows.append(QRectF(card.right() + 8, unit.center().y() - 9, 18, 18));
            bottom = std::max(bottom, unit.bottom());
        }
        y = bottom;
    }
    layout.height = y + 4;
    return layout;
}

QSize FlowView::sizeHint() const {
    // Before the first layout there may be no width yet, so the height is worked out for the
    // preferred 480.
    return {480, heightForWidth(width() > 0 ? width() : 480)};
}

QSize FlowView::minimumSizeHint() const {
    // The height the current width needs, so a layout never squeezes the drawing.
    return {120, heightForWidth(width() > 0 ? width() : 480)};
}

int FlowView::heightForWidth(int width) const {
    return int(std::ceil(layoutAt(width, isCompact(this)).height));
}

void FlowView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool compact = isCompact(this);
    const Layout layout = layoutAt(width(), compact);
    if (!m_flow.label.isEmpty()) {
        p.setFont(labelFont());
        p.setPen(Palette::text.on(this));
        p.drawText(layout.label, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_flow.label);
    }
    for (int i = 0; i < layout.cards.size(); ++i) {
        const QRectF card = layout.cards[i];
        const analysis::Step& step = m_flow.steps[i];
        paintCard(p, card, this);
        // The same insets that cardSize added around the text.
        QRectF inner = card.adjusted(12, 6, -12, -6);
        if (!step.when.isEmpty()) {
            p.setFont(whenFont());
            p.setPen(Palette::brandText.on(this));
            const QSizeF s = wrapped(step.when, whenFont(), inner.width());
            p.drawText(QRectF(inner.topLeft(), QSizeF(inner.width(), s.height())),
                       Qt::AlignLeft | Qt::TextWordWrap, step.when);
            // The `what` text starts right under the measured height of `when`, as cardSize
            // stacked them.
            inner.setTop(inner.top() + s.height());
        }
        p.setFont(whatFont());
        p.setPen(Palette::text.on(this));
        p.drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, step.what);
    }
    const Lucide& arrow = Lucide::named(u"arrow-right");
    for (const QRectF& r : layout.arrows) {
        p.save();
        if (compact) { // a quarter turn clockwise: pointing down
            // The painter rotates around its origin, so the origin moves to the arrow's centre for
            // the turn and back afterwards. The save and restore around it keep the turn from
            // adding up over the arrows.
            p.translate(r.center());
            p.rotate(90);
            p.translate(-r.center());
        }
        paintIcon(p, arrow, r, iconWeight, Palette::textMuted.on(this));
        p.restore();
    }
}

void FlowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The size hints depend on the current width, so the parent layout has to ask again once the
    // width has changed the height. The comparison avoids a new request when the height already
    // fits.
    if (height() != heightForWidth(width()))
        updateGeometry();
}

void FlowView::contextMenuEvent(QContextMenuEvent* event) {
    copyMenu(this, event, analysis::flowLabel(m_flow));
}

LinkLine::LinkLine(const analysis::Link& link, QWidget* parent) : QWidget(parent), m_link(link) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(analysis::linkLabel(link));
}

LinkLine::Layout LinkLine::layoutAt(double width) const {
    Layout layout;
    // A chip adds 8 on each side and 2 above and below its text; paintEvent takes the same off
    // again.
    auto chip = [&](const QString& text) {
        const QSizeF s = wrapped(text, chipFont(), width - 16);
        return QSizeF(s.width() + 16, s.height() + 4);
    };
    const QList<QSizeF> sizes = {chip(m_link.from), QSizeF(16, 16), chip(m_link.to)};
    FlowLayout flow(6, 4);
    QList<QRectF> frames = flow.place(QRectF(0, 0, width, 1e6), sizes);
    // Items of a row share its middle.
    const QList<FlowLayout::Row> rows = FlowLayout::rows(width, sizes, Spacing::xsPlus);
    double bottom = 0;
    for (const auto& row : rows) {
        double top = 1e9, low = 0;
        for (int i : row.items) {
            top = std::min(top, frames[i].top());
            low = std::max(low, frames[i].top() + row.height);
        }
        // In a row 20 high the 16 point arrow moves down by 2, while a chip of 20 stays at the
        // top.
        for (int i : row.items)
            frames[i].moveTop(top + (row.height - frames[i].height()) / 2);
        bottom = std::max(bottom, low);
    }
    layout.from = frames.value(0);
    layout.arrow = frames.value(1);
    layout.to = frames.value(2);
    const BrandText style = captionStyle();
    const QSizeF caption = wrapped(m_link.what, style.font(), width);
    // The caption starts 6 under the lowest row and keeps the full width, so it wraps in painting
    // as it did in measuring.
    layout.caption = QRectF(QPointF(0, bottom + 6), QSizeF(width, caption.height()));
    layout.height = layout.caption.bottom();
    return layout;
}

QSize LinkLine::sizeHint() const {
    return {480, heightForWidth(width() > 0 ? width() : 480)};
}

QSize LinkLine::minimumSizeHint() const {
    // The height the current width needs, so a layout never squeezes the drawing.
    return {120, heightForWidth(width() > 0 ? width() : 480)};
}

int LinkLine::heightForWidth(int width) const {
    return int(std::ceil(layoutAt(width).height));
}

void LinkLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Layout layout = layoutAt(width());
    for (const auto& [r, text] : {std::pair{layout.from, m_link.from}, std::pair{layout.to, m_link.to}}) {
        paintCard(p, r, this);
        p.setFont(chipFont());
        p.setPen(Palette::text.on(this));
        p.drawText(r.adjusted(8, 2, -8, -2), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    }
    paintIcon(p, Lucide::named(u"arrow-right"), layout.arrow, iconWeight, Palette::textMuted.on(this));
    paintCaption(p, layout.caption, m_link.what, this);
}

void LinkLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // As in FlowView, a new width can wrap the chips or the caption differently and so change the
    // height needed.
    if (height() != heightForWidth(width()))
        updateGeometry();
}

void LinkLine::contextMenuEvent(QContextMenuEvent* event) {
    copyMenu(this, event, analysis::linkLabel(m_link));
}

} // namespace nolvar

#include "moc_FlowView.cpp"
