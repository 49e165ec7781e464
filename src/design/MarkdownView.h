#pragma once

#include "design/Markdown.h"
#include "design/Palette.h"
#include "design/TextStep.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace nolvar {

class MarkdownPiece;

// Text written by the service shown as a column of blocks, 8 points apart: paragraphs and list items in
// the brand text style of `step` and `color` with their bold runs, and tables. The view paints its blocks
// itself: a streamed answer gains several blocks a frame, and a widget for each cost more to make, show
// and place than the text in it. Text that extends the last one is parsed only from its last blank line
// on (a blank line ends every kind of block, so nothing before it can change), and a block that grows is
// updated in place. Drag to select across blocks; Ctrl+C or the context menu copies the selection as
// plain text.
class MarkdownView : public QWidget {
    Q_OBJECT
public:
    MarkdownView(const QString& text = {}, TextStep step = TextStep::base, const Token& color = Palette::text,
                 QWidget* parent = nullptr);
    ~MarkdownView() override;

    QString text() const { return m_text; }
    void setText(const QString& text);
    // The characters a frame lays out at most while a view catches up with a text that grew by much at once.
    static constexpr qsizetype frameChars = 4000;
    // Where a view that shows the first `shown` characters of `text` stops next when a frame lays out at most
    // frameChars more: the end of `text`, or a cut that splits no surrogate pair.
    static qsizetype nextStop(const QString& text, qsizetype shown);
    const QList<Markdown::Block>& blocks() const { return m_blocks; }
    const Token& color() const { return m_color; }

    // A text the view shows, and where it stands.
    struct Shown {
        QString text;
        QRect rect;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    // Where block `index` stands at the view's width.
    QRect blockRect(qsizetype index) const;
    // The texts of block `index` (a paragraph, each list item, each table cell row by row), in the view.
    QList<Shown> shownTexts(qsizetype index) const;
    // Every text of every block, in reading order, as one plain text.
    QString plainText() const;

    QString selectedText() const;
    void selectAll();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // A place in the text: a block, one of its texts, a position in that text.
    struct Spot {
        qsizetype block = -1;
        qsizetype text = 0;
        int position = 0;
        friend auto operator<=>(const Spot&, const Spot&) = default;
    };
    Spot spotAt(const QPointF& point) const;
    qsizetype blockAt(int y) const;
    bool hasSelection() const { return m_anchor.block >= 0 && m_anchor != m_cursor; }
    void clearSelection();
    void setSelection(Spot anchor, Spot cursor);
    // The view's area from the top of block `from` to its end.
    QRect areaFrom(qsizetype from) const;

    // Forgets what blocks from `index` on measure and where they stand.
    void forgetFrom(qsizetype index);

    QString m_text;
    qsizetype m_settledChars = 0; // m_text up to its last blank line, whose blocks no longer change
    qsizetype m_settledBlocks = 0;
    TextStep m_step;
    Token m_color;
    QList<Markdown::Block> m_blocks;
    std::vector<std::unique_ptr<MarkdownPiece>> m_pieces;
    // Each block's top at m_placedWidth, found as far as asked: painting asks only down to what it shows.
    mutable QList<int> m_tops;
    mutable int m_placedWidth = -1;

    // What the blocks measure, block by block and kept until a block changes, so that a change near the
    // end measures only the blocks from it on. Heights are kept for the few widths layouts ask in turn.
    struct Widths {
        int width = 0;
        QList<int> heights;
    };
    const QList<int>& heightsAt(int width) const;
    void measureHints() const;
    mutable QList<Widths> m_heights;
    mutable QList<QSize> m_hints;
    mutable QList<QSize> m_least;

    Spot m_anchor;
    Spot m_cursor;
};

} // namespace nolvar
