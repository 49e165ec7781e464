#pragma once

#include "design/Markdown.h"
#include "design/RunText.h"
#include "design/TextStep.h"

#include <QBrush>
#include <QColor>
#include <QRect>

#include <functional>
#include <memory>

class QPainter;

namespace nolvar {

// One block of Markdown laid out for a MarkdownView to paint: a paragraph, a list or a table. It keeps
// its texts shaped, measures itself for any width and draws itself with its top left at the painter's
// origin. Its texts, in reading order, are what a reader selects.
class MarkdownPiece {
public:
    // The colours a piece draws with.
    struct Ink {
        QColor text;  // the view's text
        QColor body;  // table cells
        QColor muted; // table headers
        QColor fill;
        QColor line;
        QBrush selection;
        QBrush selected;
    };
    // The selected part of text `index`, as [start, end); empty when none is.
    using Selected = std::function<QPair<int, int>(qsizetype index)>;

    virtual ~MarkdownPiece();

    // The piece for `block`, its text in the brand style of `step`.
    static std::unique_ptr<MarkdownPiece> make(const Markdown::Block& block, TextStep step);

    // Brings the piece from the block it shows up to `block` in place; false, leaving it as it was, when
    // `block` needs a new piece.
    virtual bool update(const Markdown::Block& block) = 0;

    // After update(): how far down from its top, laid out at `width`, the piece looks as it did before.
    virtual int unchangedAbove(int) const { return 0; }

    virtual int heightForWidth(int width) const = 0;
    virtual QSize sizeHint() const = 0;
    virtual QSize minimumSizeHint() const = 0;

    virtual qsizetype textCount() const = 0;
    virtual const RunText& text(qsizetype index) const = 0;
    // Where text `index` stands in the piece laid out at `width`; it wraps at the box's width.
    virtual QRect textRect(qsizetype index, int width) const = 0;
    // What comes before text `index` when a selection running over several is copied.
    virtual QChar separatorBefore(qsizetype) const { return QLatin1Char('\n'); }
    // The text under `point`, or the nearest one.
    qsizetype textNear(const QPointF& point, int width) const;

    virtual void paint(QPainter& p, int width, const Ink& ink, const Selected& selected) const = 0;
    // Moves the piece's content sideways under a horizontal wheel; true when it moved or could.
    virtual bool slide(int, int) { return false; }

protected:
    // Draws texts [first, end) in `color`, each in its box at `width` shifted by `offset`.
    void paintTexts(QPainter& p, qsizetype first, qsizetype end, int width, const QColor& color,
                    const Ink& ink, const Selected& selected, QPoint offset = {}) const;
};

} // namespace nolvar
