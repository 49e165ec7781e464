/*
 * Shows parsed Markdown as a column of blocks painted by one widget, with text selection across
 * them. setText() keeps the pieces of blocks that did not change, updates or remakes the others,
 * and cuts the measurement caches back to the first changed block. Layout, painting and hit
 * testing refill those caches on demand through heightsAt(), measureHints() and blockRect(). Mouse
 * input becomes a pair of Spots, which painting and copying put in order before use. m_blocks and
 * m_pieces run in parallel by index, and every lookup here relies on that.
 */
#include "design/MarkdownView.h"

#include "design/MarkdownPiece.h"
#include "design/Metrics.h"
#include "design/SelectableText.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <numeric>

namespace nolvar {

namespace {

constexpr int blockGap = Spacing::sm;

// Zero blocks would give a negative gap without the max; three blocks have two gaps.
int gaps(qsizetype blocks) {
    return blockGap * std::max(0, int(blocks) - 1);
}

// Blocks of `sizes` stacked with their gaps: as wide as the widest.
QSize stacked(const QList<QSize>& sizes) {
    int width = 0;
    int height = 0;
    for (const QSize& size : sizes) {
        width = std::max(width, size.width());
        height += size.height();
    }
    return {width, height + gaps(sizes.size())};
}

// Where the text after the last blank line that has ended (by a line feed) begins, looking no further
// back than `from`; `from` when there is none.
qsizetype afterLastBlankLine(const QString& text, qsizetype from) {
    // The search starts at the last line feed, so an unfinished last line never counts, even when
    // it is blank so far: more text may still join it. In "a\n\nb" the line feed at 2 ends an
    // empty line and the result is 3, where "b" begins.
    qsizetype end = text.lastIndexOf(QLatin1Char('\n'));
    while (end >= from) {
        // A line feed at 0 is handled apart because lastIndexOf() takes a start of -1 as the last
        // character and would search the whole text again.
        const qsizetype start = end > 0 ? text.lastIndexOf(QLatin1Char('\n'), end - 1) + 1 : 0;
        // If `from` lies inside a line, that line is not judged by its tail alone.
        if (start < from)
            break;
        // Lines that end in CR LF are tested like those that end in a line feed alone.
        const QString line = text.mid(start, end - start).remove(QLatin1Char('\r'));
        if (Markdown::isBlank(line))
            return end + 1;
        // Steps to the line feed that ends the line before. After the first line this is -1, which
        // ends the loop.
        end = start - 1;
    }
    return from;
}

} // namespace

MarkdownView::MarkdownView(const QString& text, TextStep step, const Token& color, QWidget* parent)
    : QWidget(parent), m_step(step), m_color(color) {
    SelectableText::prepare(this, QStringLiteral("nolvar::MarkdownView"), [](const QWidget* view) {
        return static_cast<const MarkdownView*>(view)->plainText();
    });
    setText(text);
}

// Defined here, where MarkdownPiece is a complete type: the header only declares it, and the
// unique_ptrs need the full type to delete their pieces.
MarkdownView::~MarkdownView() = default;

void MarkdownView::setText(const QString& text) {
    if (text == m_text)
        return;
    // The blocks before the settled part's end stay when the new text starts with that part.
    qsizetype keepChars = 0;
    qsizetype keepBlocks = 0;
    // A text shorter than the settled part fails this comparison too, since left() then gives all
    // of it, so everything is parsed anew.
    if (m_settledChars > 0 &&
        QStringView(text).left(m_settledChars) == QStringView(m_text).left(m_settledChars)) {
        keepChars = m_settledChars;
        keepBlocks = m_settledBlocks;
    }
    m_text = text;
    // With "a\n\nb" shown, 3 characters are settled. When "a\n\nbc\n\nd" follows, those 3 are
    // kept, "bc\n\n" is parsed as newly settled, and "d" is parsed as the tail that may still
    // change.
    const qsizetype settled = afterLastBlankLine(text, keepChars);
    // Only the blocks after the kept ones are parsed, compared and handed over: a long answer keeps
    // hundreds.
    QList<Markdown::Block> fresh = Markdown::parse(text.mid(keepChars, settled - keepChars));
    m_settledChars = settled;
    // Counted before the tail's blocks join `fresh`, so that the next call keeps none of them
    // unseen.
    m_settledBlocks = keepBlocks + fresh.size();
    fresh += Markdown::parse(text.mid(settled));
    const qsizetype count = keepBlocks + fresh.size();
    // Takes an index into the whole view, valid from keepBlocks on and only until `fresh` is moved
    // into m_blocks below.
    const auto block = [&](qsizetype i) -> const Markdown::Block& { return fresh[i - keepBlocks]; };
    // Only blocks from the first one that changed move or change size.
    qsizetype changed = keepBlocks;
    while (changed < std::min(count, m_blocks.size()) && block(changed) == m_blocks[changed])
        ++changed;
    bool grownInPlace = false; // the first changed block kept its piece: its top part may look the same
    // Old and new are compared index by index, so a block inserted in the middle makes the ones
    // after it differ as well, and they are updated or remade.
    for (qsizetype i = changed; i < count; ++i) {
        if (i < m_blocks.size() && block(i) == m_blocks[i])
            continue;
        // A piece that cannot take the new block in place returns false and is replaced by a new
        // one.
        if (i < m_blocks.size() && m_pieces[size_t(i)]->update(block(i))) {
            grownInPlace = grownInPlace || i == changed;
            continue;
        }
        auto piece = MarkdownPiece::make(block(i), m_step);
        if (size_t(i) < m_pieces.size())
            m_pieces[size_t(i)] = std::move(piece);
        else
            m_pieces.push_back(std::move(piece));
    }
    // The loop has filled every index below `count`, so this can only drop surplus pieces and
    // never adds null ones.
    m_pieces.resize(size_t(count));
    m_blocks.resize(keepBlocks);
    m_blocks += std::move(fresh);
    // Spots in blocks before the first change still point at the same text, so a selection within
    // blocks 0 and 1 outlives a change in block 2. One that reaches a changed block could hold
    // positions that no longer exist.
    if (std::max(m_anchor.block, m_cursor.block) >= changed)
        m_anchor = m_cursor = Spot{};
    // Has to follow the new m_blocks and come before areaFrom(), which would otherwise place
    // blocks by old heights.
    forgetFrom(changed);
    // A hidden view skips this, and with it the measuring that areaFrom() does.
    if (isVisible()) {
        // What a growing list or table already showed is not painted again.
        QRect area = areaFrom(changed);
        if (grownInPlace && changed < count)
            area.setTop(area.top() + m_pieces[size_t(changed)]->unchangedAbove(width()));
        update(area);
    }
    updateGeometry();
}

// For 10000 characters the stops are 4000, 8000 and 10000. A negative `shown` counts as 0.
qsizetype MarkdownView::nextStop(const QString& text, qsizetype shown) {
    qsizetype stop = std::max<qsizetype>(shown, 0) + frameChars;
    if (stop >= text.size())
        return text.size();
    // The cut would fall between the halves of a pair, so it moves one back and the whole pair
    // goes into the next step.
    if (text.at(stop - 1).isHighSurrogate())
        --stop;
    return stop;
}

// Each cache is filled from the front, so its length says how many blocks are known. Cutting it to
// `index` is all it takes to have the rest measured again when next asked for.
void MarkdownView::forgetFrom(qsizetype index) {
    for (Widths& at : m_heights)
        if (at.heights.size() > index)
            at.heights.resize(index);
    if (m_hints.size() > index)
        m_hints.resize(index);
    if (m_least.size() > index)
        m_least.resize(index);
    // Clamped so that the resize never lengthens the list, which would add tops of 0 that pass for
    // real ones.
    m_tops.resize(std::clamp<qsizetype>(index, 0, m_tops.size()));
}

// The reference points into m_heights. A later call with another width may remove or move that
// entry, so use the result before asking for one.
const QList<int>& MarkdownView::heightsAt(int width) const {
    auto at =
        std::find_if(m_heights.begin(), m_heights.end(), [&](const Widths& w) { return w.width == width; });
    if (at == m_heights.end()) {
        // A fifth width pushes out the one added first, however recently it was used.
        if (m_heights.size() == 4)
            m_heights.removeFirst();
        m_heights.append(Widths{width, {}});
        // The append may have moved the entries, so the iterator is taken again.
        at = m_heights.end() - 1;
    }
    for (qsizetype i = at->heights.size(); i < m_blocks.size(); ++i)
        at->heights.append(m_pieces[size_t(i)]->heightForWidth(width));
    return at->heights;
}

void MarkdownView::measureHints() const {
    for (qsizetype i = m_hints.size(); i < m_blocks.size(); ++i)
        m_hints.append(m_pieces[size_t(i)]->sizeHint());
    for (qsizetype i = m_least.size(); i < m_blocks.size(); ++i)
        m_least.append(m_pieces[size_t(i)]->minimumSizeHint());
}

// An index outside the blocks gives a null rectangle, which shownTexts() checks for.
QRect MarkdownView::blockRect(qsizetype index) const {
    if (index < 0 || index >= m_blocks.size())
        return {};
    // The tops hold for one width at a time, while the heights are kept per width and survive
    // this.
    if (m_placedWidth != width()) {
        m_placedWidth = width();
        m_tops.clear();
    }
    const QList<int>& heights = heightsAt(width());
    // Each top builds on the one before it. With heights 20 and 30 and a gap of 8, the tops are 0,
    // 28 and 66.
    while (m_tops.size() <= index) {
        const qsizetype i = m_tops.size();
        m_tops.append(i == 0 ? 0 : m_tops[i - 1] + heights[i - 1] + blockGap);
    }
    return {0, m_tops[index], width(), heights[index]};
}

QRect MarkdownView::areaFrom(qsizetype from) const {
    int top = 0;
    if (from < m_blocks.size())
        top = blockRect(from).top();
    else if (!m_blocks.isEmpty())
        top = blockRect(m_blocks.size() - 1).bottom() + 1;
    return {0, top, width(), std::max(0, height() - top)};
}

// Gives the last block that starts at or above `y`, so the gap under a block counts as part of it.
// A `y` above the view gives the first block, one below all blocks the last, and an empty view -1.
qsizetype MarkdownView::blockAt(int y) const {
    if (m_blocks.isEmpty())
        return -1;
    // Called for its effect: it fills m_tops for all blocks, which the binary search needs.
    blockRect(m_blocks.size() - 1);
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    return std::max<qsizetype>(0, (after - m_tops.begin()) - 1);
}

QList<MarkdownView::Shown> MarkdownView::shownTexts(qsizetype index) const {
    QList<Shown> texts;
    const QRect block = blockRect(index);
    if (block.isNull())
        return texts;
    const MarkdownPiece& piece = *m_pieces[size_t(index)];
    for (qsizetype i = 0; i < piece.textCount(); ++i)
        texts.append({piece.text(i).text(), piece.textRect(i, width()).translated(block.topLeft())});
    return texts;
}

// Adds up the same cached heights and gaps that blockRect() places blocks by, so the height given
// to layouts matches where the last block ends.
int MarkdownView::heightForWidth(int width) const {
    const QList<int>& heights = heightsAt(width);
    return std::accumulate(heights.begin(), heights.end(), 0) + gaps(heights.size());
}

QSize MarkdownView::sizeHint() const {
    measureHints();
    return stacked(m_hints);
}

QSize MarkdownView::minimumSizeHint() const {
    measureHints();
    return stacked(m_least);
}

bool MarkdownView::event(QEvent* event) {
    // The blocks are the same, but sizes taken with the old font or style no longer hold.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        forgetFrom(0);
        updateGeometry();
    }
    return QWidget::event(event);
}

void MarkdownView::resizeEvent(QResizeEvent* event) {
    // Growing taller as an answer streams leaves every block where it stands; a new width moves them all.
    if (event->oldSize().width() != width())
        update();
}

void MarkdownView::paintEvent(QPaintEvent* event) {
    const QRect area = event->rect();
    const qsizetype first = blockAt(area.top());
    if (first < 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The colors are looked up at each paint, so none is kept from an earlier palette.
    const MarkdownPiece::Ink ink{m_color.on(this),
                                 Palette::text.on(this),
                                 Palette::textMuted.on(this),
                                 Palette::fill.on(this),
                                 Palette::line.on(this),
                                 palette().brush(QPalette::Highlight),
                                 palette().brush(QPalette::HighlightedText)};
    // Dragging upward leaves the cursor before the anchor. Spots compare by block, then text, then
    // position, which is reading order.
    const Spot from = std::min(m_anchor, m_cursor);
    const Spot to = std::max(m_anchor, m_cursor);
    for (qsizetype b = first; b < m_blocks.size(); ++b) {
        const QRect block = blockRect(b);
        if (block.top() > area.bottom())
            break;
        // Gives the selected range of text `t` in this block, {0, 0} for none. For a selection
        // from text 0 at 3 to text 2 at 4, text 0 is selected from 3 to its end, text 1 whole, and
        // text 2 from 0 to 4.
        const auto selected = [&](qsizetype t) -> QPair<int, int> {
            if (!hasSelection())
                return {0, 0};
            const Spot here{b, t, 0};
            const Spot end{b, t, int(m_pieces[size_t(b)]->text(t).text().size())};
            if (end < from || here > to)
                return {0, 0};
            return {std::max(here, from).position, std::min(end, to).position};
        };
        p.save();
        p.translate(block.topLeft());
        // The painter is already moved to the block's corner, so the area is moved the other way
        // to match. The clip keeps a piece from painting over its neighbors.
        p.setClipRect(area.translated(-block.topLeft()).intersected(QRect(QPoint(), block.size())));
        m_pieces[size_t(b)]->paint(p, width(), ink, selected);
        p.restore();
    }
}

// Any point in a view with blocks gives a place in some text: above the nearest text's box its
// start, below it its end. An empty view gives a Spot with block -1.
MarkdownView::Spot MarkdownView::spotAt(const QPointF& point) const {
    const qsizetype b = blockAt(int(point.y()));
    if (b < 0)
        return {};
    const MarkdownPiece& piece = *m_pieces[size_t(b)];
    const QPointF local = point - QPointF(blockRect(b).topLeft());
    const qsizetype t = piece.textNear(local, width());
    const QRect box = piece.textRect(t, width());
    const RunText& text = piece.text(t);
    int position = 0;
    if (local.y() > box.bottom())
        position = int(text.text().size());
    else if (local.y() >= box.top())
        position = text.positionAt(local - QPointF(box.topLeft()), box.width());
    return {b, t, position};
}

void MarkdownView::clearSelection() {
    // A plain click also leaves a place behind, with anchor and cursor equal, and that is cleared
    // here too.
    if (m_anchor.block < 0)
        return;
    m_anchor = m_cursor = Spot{};
    update();
}

void MarkdownView::setSelection(Spot anchor, Spot cursor) {
    m_anchor = anchor;
    m_cursor = cursor;
    update();
}

void MarkdownView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const Spot at = spotAt(event->position());
    // Equal ends select nothing, so a click drops the old selection and sets where a drag begins.
    setSelection(at, at);
}

void MarkdownView::mouseMoveEvent(QMouseEvent* event) {
    // setText() may reset the anchor during a drag; the moves after that do nothing until the next
    // press.
    if (!(event->buttons() & Qt::LeftButton) || m_anchor.block < 0)
        return;
    setSelection(m_anchor, spotAt(event->position()));
}

void MarkdownView::mouseDoubleClickEvent(QMouseEvent* event) {
    const Spot at = spotAt(event->position());
    if (at.block < 0)
        return;
    const auto [start, end] = m_pieces[size_t(at.block)]->text(at.text).wordAt(at.position);
    // The word's start becomes the anchor, so moving on with the button held extends from there.
    setSelection({at.block, at.text, start}, {at.block, at.text, end});
}

namespace {

// The texts of `pieces` from `from` to `to`, each after its separator.
QString textBetween(const std::vector<std::unique_ptr<MarkdownPiece>>& pieces, qsizetype fromBlock,
                    qsizetype fromText, int fromPosition, qsizetype toBlock, qsizetype toText,
                    int toPosition) {
    QString out;
    for (qsizetype b = fromBlock; b <= toBlock && size_t(b) < pieces.size(); ++b) {
        const MarkdownPiece& piece = *pieces[size_t(b)];
        const qsizetype first = b == fromBlock ? fromText : 0;
        // A block before the last is taken to its final text. One without texts adds nothing, not
        // even a line feed.
        const qsizetype last = b == toBlock ? toText : piece.textCount() - 1;
        for (qsizetype t = first; t <= last && t < piece.textCount(); ++t) {
            // Nothing goes before the very first text. Between blocks it is a line feed, within a
            // block whatever the piece names: from "ab" at 1 to "cd" at 1 in the next paragraph
            // gives "b\nc".
            if (b != fromBlock || t != first)
                out += t == first ? QLatin1Char('\n') : piece.separatorBefore(t);
            const QString& text = piece.text(t).text();
            const int start = b == fromBlock && t == fromText ? fromPosition : 0;
            const int end = b == toBlock && t == toText ? toPosition : int(text.size());
            out += text.mid(start, std::max(0, end - start));
        }
    }
    return out;
}

} // namespace

QString MarkdownView::selectedText() const {
    if (!hasSelection())
        return {};
    const Spot from = std::min(m_anchor, m_cursor);
    const Spot to = std::max(m_anchor, m_cursor);
    return textBetween(m_pieces, from.block, from.text, from.position, to.block, to.text, to.position);
}

QString MarkdownView::plainText() const {
    if (m_pieces.empty())
        return {};
    const MarkdownPiece& last = *m_pieces.back();
    const qsizetype lastText = std::max<qsizetype>(0, last.textCount() - 1);
    // The end is the last position of the last text, or 0 when the last block has no texts.
    return textBetween(m_pieces, 0, 0, 0, qsizetype(m_pieces.size()) - 1, lastText,
                       last.textCount() > 0 ? int(last.text(lastText).text().size()) : 0);
}

void MarkdownView::selectAll() {
    if (m_pieces.empty())
        return;
    const qsizetype lastBlock = qsizetype(m_pieces.size()) - 1;
    const MarkdownPiece& last = *m_pieces.back();
    const qsizetype lastText = std::max<qsizetype>(0, last.textCount() - 1);
    // The positions are fixed now: blocks added later are not part of this selection.
    setSelection({0, 0, 0},
                 {lastBlock, lastText, last.textCount() > 0 ? int(last.text(lastText).text().size()) : 0});
}

void MarkdownView::keyPressEvent(QKeyEvent* event) {
    if (!SelectableText::takeKey(event, selectedText(), [this] { selectAll(); }))
        QWidget::keyPressEvent(event);
}

void MarkdownView::contextMenuEvent(QContextMenuEvent* event) {
    SelectableText::showMenu(this, event->globalPos(), selectedText(), [this] { selectAll(); });
}

void MarkdownView::focusOutEvent(QFocusEvent* event) {
    // A context menu takes focus for a moment; keep the selection for it.
    if (event->reason() != Qt::PopupFocusReason)
        clearSelection();
    QWidget::focusOutEvent(event);
}

void MarkdownView::wheelEvent(QWheelEvent* event) {
    // Exact pixels are used when the device reports them. Otherwise a usual wheel notch of 120
    // becomes 60 pixels. Just the sideways part counts here.
    const int dx = event->pixelDelta().isNull() ? event->angleDelta().x() / 2 : event->pixelDelta().x();
    const qsizetype b = blockAt(int(event->position().y()));
    // blockAt() also answers for gaps and the space below the last block, so the rectangle is
    // checked before the piece may slide.
    if (b >= 0 && blockRect(b).contains(event->position().toPoint()) &&
        m_pieces[size_t(b)]->slide(dx, width())) {
        update(blockRect(b));
        return;
    }
    event->ignore(); // the thread scrolls instead
}

} // namespace nolvar

#include "moc_MarkdownView.cpp"
