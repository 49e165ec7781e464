#pragma once

#include "design/BrandText.h"
#include "design/Markdown.h"
#include "design/Palette.h"
#include "design/TextStep.h"

#include <QWidget>

namespace nolvar {

class RunLabel;

// Text written by the service shown as a column of blocks, 8 points apart: paragraphs and list items in
// the brand text style of `step` and `color` with their bold runs, tables as TableBlock. Setting new text
// keeps the widgets of blocks that did not change, so a streaming answer does not flicker; a paragraph,
// list or table that grows is updated in place. Text that extends the last one is parsed only from its
// last blank line on: a blank line ends every kind of block, so nothing before it can change.
class MarkdownView : public QWidget {
    Q_OBJECT
public:
    MarkdownView(const QString& text = {}, TextStep step = TextStep::base, const Token& color = Palette::text,
                 QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    const QList<Markdown::Block>& blocks() const { return m_blocks; }
    const Token& color() const { return m_color; }
    // The widget of each block, in order.
    QList<QWidget*> blockWidgets() const { return m_widgets; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Stacks the blocks from `from` on under the ones before, at the view's width. The view places its
    // blocks itself: a layout would lay every block out again whenever one was added or grew.
    void placeBlocks(qsizetype from);
    // Blocks stand in pages of a few dozen: Qt walks every widget under one whose children changed each
    // time it paints, and in a long answer only the last page changes.
    class Page;
    static constexpr qsizetype pageSize = 32;
    QWidget* pageFor(qsizetype index);
    // Places the blocks again from `from` (or from where setText changed them) and tells the layout
    // above when the view's measures changed.
    void relayout(qsizetype from);
    QWidget* makeBlock(const Markdown::Block& block);
    // Brings the widget of `was` up to `block` in place; false when it needs a new widget.
    bool updateBlock(QWidget* widget, const Markdown::Block& was, const Markdown::Block& block);

    QString m_text;
    qsizetype m_settledChars = 0; // m_text up to its last blank line, whose blocks no longer change
    qsizetype m_settledBlocks = 0;
    TextStep m_step;
    Token m_color;
    QList<Markdown::Block> m_blocks;
    QList<QWidget*> m_widgets;
    QList<QWidget*> m_pages;

    // What the blocks measure, block by block and kept until a block changes, so that a change near the
    // end measures only the blocks from it on. Heights are kept for the few widths layouts ask in turn.
    struct Widths {
        int width = 0;
        QList<int> heights;
    };
    const QList<int>& heightsAt(int width) const;
    void measureHints() const;
    void forgetFrom(qsizetype index);
    mutable QList<Widths> m_heights;
    mutable QList<QSize> m_hints;
    mutable QList<QSize> m_least;
    qsizetype m_changedFrom = -1; // the first block changed since the last layout request, or -1
};

// A bulleted or numbered list: markers right-aligned in a column at least 12 points wide, 8 points
// before each item's text; items 4 points apart, the whole list indented by 4.
class MarkdownList : public QWidget {
    Q_OBJECT
public:
    MarkdownList(const QStringList& items, bool ordered, TextStep step, const Token& color,
                 QWidget* parent = nullptr);

    // Updates the items that changed and adds new ones after them, keeping the others' labels.
    // False, leaving the list as it was, when items were taken away or the numbering changed.
    bool setItems(const QStringList& items, bool ordered);

    // The marker of item `index`: "•", or its position from 1 followed by ".".
    static QString marker(int index, bool ordered);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where the items' text begins: the indent, the marker column and the gap after it.
    int textLeft() const;
    int rowHeight(qsizetype index, int width) const;
    // Places the markers and the items' text at the list's width.
    void place();

    BrandText m_style;
    Token m_color;
    bool m_ordered;
    QStringList m_items;
    int m_markerWidth = 12;
    QList<RunLabel*> m_marks;
    QList<RunLabel*> m_texts;
};

} // namespace nolvar
