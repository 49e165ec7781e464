#include "design/MarkdownView.h"

#include "design/BrandText.h"
#include "design/RunLabel.h"
#include "design/TableBlock.h"

#include <QFontMetricsF>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace nolvar {

namespace {

BrandText bodyStyle(TextStep step) {
    return BrandText{step, false, QFont::Normal};
}

// A table with 4 points above and below.
QWidget* padded(QWidget* block) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    layout->addWidget(block);
    return box;
}

} // namespace

namespace {

constexpr int listIndent = 4;
constexpr int markGap = 8;
constexpr int itemGap = 4;

} // namespace

MarkdownList::MarkdownList(const QStringList& items, bool ordered, TextStep step, const Token& color,
                           QWidget* parent)
    : QWidget(parent), m_style(bodyStyle(step)), m_color(color), m_ordered(ordered) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setItems(items, ordered);
}

bool MarkdownList::setItems(const QStringList& items, bool ordered) {
    if (items.size() < m_items.size() || ordered != m_ordered)
        return false;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (items[i] != m_items[i])
            m_texts[i]->setRuns(Markdown::attributed(items[i]));
    // The list places its items itself: a grid layout would measure every item again each time one is
    // added, and a streamed list gains one in most frames.
    const QFontMetricsF metrics(m_style.font());
    for (qsizetype i = m_items.size(); i < items.size(); ++i)
        m_markerWidth =
            std::max(m_markerWidth, int(std::ceil(metrics.horizontalAdvance(marker(int(i), ordered)))));
    for (qsizetype i = m_items.size(); i < items.size(); ++i) {
        auto* mark = new RunLabel({Markdown::Run{marker(int(i), ordered), false}}, m_style, m_color, this);
        mark->setAlignment(Qt::AlignRight);
        auto* text = new RunLabel(Markdown::attributed(items[i]), m_style, m_color, this);
        // Given a size before they show, so that showing does not measure them for one of their own.
        mark->resize(m_markerWidth, 1);
        text->resize(std::max(1, width() - textLeft()), 1);
        mark->show();
        text->show();
        m_marks.append(mark);
        m_texts.append(text);
    }
    m_items = items;
    place();
    updateGeometry();
    return true;
}

int MarkdownList::textLeft() const {
    return listIndent + m_markerWidth + markGap;
}

int MarkdownList::rowHeight(qsizetype index, int width) const {
    return std::max(m_marks[index]->heightForWidth(m_markerWidth),
                    m_texts[index]->heightForWidth(std::max(1, width - textLeft())));
}

int MarkdownList::heightForWidth(int width) const {
    int height = itemGap * std::max(0, int(m_texts.size()) - 1);
    for (qsizetype i = 0; i < m_texts.size(); ++i)
        height += rowHeight(i, width);
    return height;
}

QSize MarkdownList::sizeHint() const {
    int width = 0;
    int height = itemGap * std::max(0, int(m_texts.size()) - 1);
    for (qsizetype i = 0; i < m_texts.size(); ++i) {
        const QSize text = m_texts[i]->sizeHint();
        width = std::max(width, text.width());
        height += std::max(m_marks[i]->sizeHint().height(), text.height());
    }
    return {textLeft() + width, height};
}

QSize MarkdownList::minimumSizeHint() const {
    int height = itemGap * std::max(0, int(m_texts.size()) - 1);
    for (qsizetype i = 0; i < m_texts.size(); ++i)
        height += std::max(m_marks[i]->minimumSizeHint().height(), m_texts[i]->minimumSizeHint().height());
    return {textLeft(), height};
}

void MarkdownList::resizeEvent(QResizeEvent*) {
    place();
}

void MarkdownList::place() {
    // Not yet given a size: its items are measured once it has its width.
    if (!testAttribute(Qt::WA_Resized))
        return;
    int y = 0;
    for (qsizetype i = 0; i < m_texts.size(); ++i) {
        const int height = rowHeight(i, width());
        m_marks[i]->setGeometry(listIndent, y, m_markerWidth, height);
        m_texts[i]->setGeometry(textLeft(), y, std::max(1, width() - textLeft()), height);
        y += height + itemGap;
    }
}

QString MarkdownList::marker(int index, bool ordered) {
    return ordered ? QString::number(index + 1) + QLatin1Char('.') : QStringLiteral("•");
}

MarkdownView::MarkdownView(const QString& text, TextStep step, const Token& color, QWidget* parent)
    : QWidget(parent), m_step(step), m_color(color) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
}

QWidget* MarkdownView::makeBlock(const Markdown::Block& block) {
    switch (block.kind) {
    case Markdown::Block::Kind::paragraph:
        return new RunLabel(Markdown::attributed(block.lines.join(QLatin1Char('\n'))), bodyStyle(m_step),
                            m_color);
    case Markdown::Block::Kind::list:
        return new MarkdownList(block.items, block.ordered, m_step, m_color);
    case Markdown::Block::Kind::table:
        break;
    }
    return padded(new TableBlock(block.head, block.rows));
}

namespace {

// Where the text after the last blank line that has ended (by a line feed) begins, looking no further
// back than `from`; `from` when there is none.
qsizetype afterLastBlankLine(const QString& text, qsizetype from) {
    qsizetype end = text.lastIndexOf(QLatin1Char('\n'));
    while (end >= from) {
        const qsizetype start = end > 0 ? text.lastIndexOf(QLatin1Char('\n'), end - 1) + 1 : 0;
        if (start < from)
            break;
        const QString line = text.mid(start, end - start).remove(QLatin1Char('\r'));
        if (Markdown::isBlank(line))
            return end + 1;
        end = start - 1;
    }
    return from;
}

} // namespace

bool MarkdownView::updateBlock(QWidget* widget, const Markdown::Block& was, const Markdown::Block& block) {
    if (was.kind != block.kind)
        return false;
    switch (block.kind) {
    case Markdown::Block::Kind::paragraph:
        static_cast<RunLabel*>(widget)->setRuns(Markdown::attributed(block.lines.join(QLatin1Char('\n'))));
        return true;
    case Markdown::Block::Kind::list:
        return static_cast<MarkdownList*>(widget)->setItems(block.items, block.ordered);
    case Markdown::Block::Kind::table:
        break;
    }
    auto* table = widget->findChild<TableBlock*>(QString(), Qt::FindDirectChildrenOnly);
    return table && table->setCells(block.head, block.rows);
}

void MarkdownView::setText(const QString& text) {
    if (text == m_text && !m_widgets.isEmpty())
        return;
    // The blocks before the settled part's end stay when the new text starts with that part.
    qsizetype keepChars = 0;
    qsizetype keepBlocks = 0;
    if (m_settledChars > 0 &&
        QStringView(text).left(m_settledChars) == QStringView(m_text).left(m_settledChars)) {
        keepChars = m_settledChars;
        keepBlocks = m_settledBlocks;
    }
    m_text = text;
    const qsizetype settled = afterLastBlankLine(text, keepChars);
    QList<Markdown::Block> blocks = m_blocks.first(keepBlocks);
    blocks += Markdown::parse(text.mid(keepChars, settled - keepChars));
    m_settledChars = settled;
    m_settledBlocks = blocks.size();
    blocks += Markdown::parse(text.mid(settled));
    for (qsizetype i = keepBlocks; i < blocks.size(); ++i) {
        if (i < m_blocks.size() && blocks[i] == m_blocks[i])
            continue;
        if (i < m_blocks.size() && updateBlock(m_widgets[i], m_blocks[i], blocks[i]))
            continue;
        QWidget* fresh = makeBlock(blocks[i]);
        fresh->setParent(pageFor(i));
        // Given a size before it shows, so showing does not measure it for one of its own.
        fresh->resize(width(), 0);
        fresh->show();
        if (i < m_widgets.size()) {
            delete m_widgets[i];
            m_widgets[i] = fresh;
        } else {
            m_widgets.append(fresh);
        }
    }
    while (m_widgets.size() > blocks.size())
        delete m_widgets.takeLast();
    while (m_pages.size() > (m_widgets.size() + pageSize - 1) / pageSize)
        delete m_pages.takeLast();
    // Only blocks from the first one that changed on move or change size.
    qsizetype changed = keepBlocks;
    while (changed < std::min(blocks.size(), m_blocks.size()) && blocks[changed] == m_blocks[changed])
        ++changed;
    m_blocks = std::move(blocks);
    forgetFrom(changed);
    m_changedFrom = m_changedFrom < 0 ? changed : std::min(m_changedFrom, changed);
    placeBlocks(changed);
    updateGeometry();
}

namespace {

constexpr int blockGap = 8;

int blockHeight(const QWidget* block, int width) {
    const int height = block->hasHeightForWidth() ? block->heightForWidth(width) : block->sizeHint().height();
    return std::clamp(height, std::max(block->minimumHeight(), block->minimumSizeHint().height()),
                      block->maximumHeight());
}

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

} // namespace

void MarkdownView::forgetFrom(qsizetype index) {
    for (Widths& at : m_heights)
        if (at.heights.size() > index)
            at.heights.resize(index);
    if (m_hints.size() > index)
        m_hints.resize(index);
    if (m_least.size() > index)
        m_least.resize(index);
}

const QList<int>& MarkdownView::heightsAt(int width) const {
    auto at =
        std::find_if(m_heights.begin(), m_heights.end(), [&](const Widths& w) { return w.width == width; });
    if (at == m_heights.end()) {
        if (m_heights.size() == 4)
            m_heights.removeFirst();
        m_heights.append(Widths{width, {}});
        at = m_heights.end() - 1;
    }
    for (qsizetype i = at->heights.size(); i < m_widgets.size(); ++i)
        at->heights.append(blockHeight(m_widgets[i], width));
    return at->heights;
}

void MarkdownView::measureHints() const {
    for (qsizetype i = m_hints.size(); i < m_widgets.size(); ++i)
        m_hints.append(m_widgets[i]->sizeHint());
    for (qsizetype i = m_least.size(); i < m_widgets.size(); ++i)
        m_least.append(m_widgets[i]->minimumSizeHint().expandedTo(m_widgets[i]->minimumSize()));
}

// Hands a block's request for a new size to its view, which places the blocks again from this page on.
class MarkdownView::Page : public QWidget {
public:
    Page(MarkdownView* view, qsizetype first) : QWidget(view), m_view(view), m_first(first) {
        // It paints nothing: growing, it has only its new part painted, by the blocks there.
        setAttribute(Qt::WA_StaticContents);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest)
            m_view->relayout(m_first);
        return QWidget::event(event);
    }

private:
    MarkdownView* m_view;
    qsizetype m_first;
};

QWidget* MarkdownView::pageFor(qsizetype index) {
    while (m_pages.size() <= index / pageSize) {
        auto* page = new Page(this, m_pages.size() * pageSize);
        page->resize(width(), 0);
        page->show();
        m_pages.append(page);
    }
    return m_pages[index / pageSize];
}

void MarkdownView::placeBlocks(qsizetype from) {
    const qsizetype first = std::clamp<qsizetype>(from, 0, m_widgets.size()) / pageSize;
    int y = 0;
    if (first > 0 && first <= m_pages.size())
        y = m_pages[first - 1]->geometry().bottom() + 1 + blockGap;
    const int w = width();
    const QList<int>& heights = heightsAt(w);
    for (qsizetype p = first; p < m_pages.size(); ++p) {
        const int top = y;
        const qsizetype end = std::min(m_widgets.size(), (p + 1) * pageSize);
        for (qsizetype i = p * pageSize; i < end; ++i) {
            m_widgets[i]->setGeometry(0, y - top, w, heights[i]);
            y += heights[i] + blockGap;
        }
        m_pages[p]->setGeometry(0, top, w, std::max(0, y - blockGap - top));
    }
}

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
    switch (event->type()) {
    case QEvent::LayoutRequest:
        relayout(0);
        break;
    case QEvent::FontChange:
    case QEvent::StyleChange:
        forgetFrom(0);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void MarkdownView::relayout(qsizetype from) {
    // A block asked for a new size: one that setText changed (a growing paragraph, list or table), or,
    // when setText changed none, one of the asking page's (their font changed).
    if (m_changedFrom >= 0)
        from = m_changedFrom;
    m_changedFrom = -1;
    const auto measures = [this] {
        return std::tuple(heightForWidth(width()), sizeHint(), minimumSizeHint());
    };
    const auto before = measures();
    forgetFrom(from);
    placeBlocks(from);
    // Most often setText has already measured the change and told the layout above.
    if (measures() != before)
        updateGeometry();
}

void MarkdownView::resizeEvent(QResizeEvent* event) {
    // Growing taller as an answer streams leaves every block where it stands; a new width moves them all.
    if (event->oldSize().width() != width())
        placeBlocks(0);
}

} // namespace nolvar
