#pragma once

#include "design/MarkdownPiece.h"

#include <vector>

namespace nolvar {

// A bulleted or numbered list: markers right-aligned in a column at least 12 points wide, 8 points
// before each item's text; items 4 points apart, the whole list indented by 4.
class MarkdownList final : public MarkdownPiece {
public:
    MarkdownList(const QStringList& items, bool ordered, TextStep step);

    // Updates the items that changed and adds new ones after them. False when items were taken away or
    // the numbering changed.
    bool update(const Markdown::Block& block) override;
    int unchangedAbove(int width) const override;

    // The marker of item `index`: "•", or its position from 1 followed by ".".
    static QString marker(int index, bool ordered);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    qsizetype textCount() const override { return qsizetype(m_texts.size()); }
    const RunText& text(qsizetype index) const override { return m_texts[size_t(index)]; }
    QRect textRect(qsizetype index, int width) const override;

    void paint(QPainter& p, int width, const Ink& ink, const Selected& selected) const override;

private:
    // Where the items' text begins: the indent, the marker column and the gap after it.
    int textLeft() const;
    int rowHeight(qsizetype index, int width) const;
    // The top of each item at `width`, and the list's height after them (kept until the items change).
    const QList<int>& topsAt(int width) const;

    RunFonts m_fonts;
    bool m_ordered;
    QStringList m_items;
    int m_markerWidth = 12;
    qsizetype m_firstChanged = 0; // the first item the last update changed or added
    std::vector<RunText> m_marks;
    std::vector<RunText> m_texts;
    mutable int m_topsWidth = -1;
    mutable QList<int> m_tops;
};

} // namespace nolvar
