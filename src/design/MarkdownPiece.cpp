/*
 * Holds what the kinds of Markdown block share, along with the simplest kind, the paragraph.
 * make() picks the class for a block; from then on update() changes the piece in place until it
 * returns false. textNear() and paintTexts() work purely through the virtual textCount(),
 * textRect() and text(), so a piece that reports its boxes correctly gets hit testing and text
 * drawing from here.
 */
#include "design/MarkdownPiece.h"

#include "design/BrandText.h"
#include "design/MarkdownList.h"
#include "design/MarkdownTable.h"

#include <QPainter>

#include <cmath>

namespace nolvar {

namespace {

// A single text as wide as the view. It keeps the default unchangedAbove() of 0, so after an
// update the whole paragraph counts as changed.
class Paragraph final : public MarkdownPiece {
public:
    Paragraph(const Markdown::Block& block, TextStep step)
        : m_text(runsOf(block), RunFonts::of(BrandText{step, false, QFont::Normal})) {}

    bool update(const Markdown::Block& block) override {
        if (block.kind != Markdown::Block::Kind::paragraph)
            return false;
        m_text.setRuns(runsOf(block));
        return true;
    }

    int heightForWidth(int width) const override { return m_text.heightForWidth(width); }
    QSize sizeHint() const override {
        const QSizeF size = m_text.natural();
        return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
    }
    // The width may shrink to 0 because the text wraps; the height is still that of the unwrapped
    // text.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

    qsizetype textCount() const override { return 1; }
    const RunText& text(qsizetype) const override { return m_text; }
    QRect textRect(qsizetype, int width) const override { return {0, 0, width, heightForWidth(width)}; }

    void paint(QPainter& p, int width, const Ink& ink, const Selected& selected) const override {
        paintTexts(p, 0, 1, width, ink.text, ink, selected);
    }

private:
    static QList<Markdown::Run> runsOf(const Markdown::Block& block) {
        // Joined before the bold pairs are looked for, so a pair may open on one source line and
        // close on a later one.
        return Markdown::attributed(block.lines.join(QLatin1Char('\n')));
    }

    RunText m_text;
};

} // namespace

MarkdownPiece::~MarkdownPiece() = default;

std::unique_ptr<MarkdownPiece> MarkdownPiece::make(const Markdown::Block& block, TextStep step) {
    switch (block.kind) {
    case Markdown::Block::Kind::paragraph:
        return std::make_unique<Paragraph>(block, step);
    case Markdown::Block::Kind::list:
        return std::make_unique<MarkdownList>(block.items, block.ordered, step);
    case Markdown::Block::Kind::table:
        break;
    }
    // Stands after the switch so that the function returns a piece on every path.
    return std::make_unique<MarkdownTable>(block.head, block.rows);
}

// With no texts at all the result is still 0, so it is an index to use only when textCount() is
// above 0. On a tie the earlier text wins.
qsizetype MarkdownPiece::textNear(const QPointF& point, int width) const {
    qsizetype nearest = 0;
    double best = -1;
    for (qsizetype i = 0; i < textCount(); ++i) {
        const QRectF box = textRect(i, width);
        if (box.contains(point))
            return i;
        // Rows before columns: a point beside a row's texts picks one of that row.
        const double dy = std::max({0.0, box.top() - point.y(), point.y() - box.bottom()});
        const double dx = std::max({0.0, box.left() - point.x(), point.x() - box.right()});
        // A text level with the point but 300 to its side scores 300, while one a single point
        // above or below scores at least 10000.
        const double distance = dy * 1e4 + dx;
        if (best < 0 || distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

void MarkdownPiece::paintTexts(QPainter& p, qsizetype first, qsizetype end, int width, const QColor& color,
                               const Ink& ink, const Selected& selected, QPoint offset) const {
    p.setPen(color);
    const QRect clip = p.clipBoundingRect().toAlignedRect();
    for (qsizetype i = first; i < end; ++i) {
        const QRect box = textRect(i, width).translated(offset);
        // The clip and the shifted box are both in the painter's coordinates. An empty clip means
        // that none is set, so nothing is skipped.
        if (!clip.isEmpty() && !clip.intersects(box))
            continue;
        // Asked only for texts that are drawn, so a selection callback is not called for those
        // outside the clip.
        const auto [start, stop] = selected(i);
        text(i).draw(p, box.topLeft(), box.width(), start, stop, ink.selection, ink.selected);
    }
}

} // namespace nolvar
