#pragma once

#include "design/Markdown.h"
#include "design/Palette.h"
#include "design/TextStep.h"

#include <QWidget>

class QVBoxLayout;

namespace nolvar {

// Text written by the service shown as a column of blocks, 8 points apart: paragraphs and list items in
// the brand text style of `step` and `color` with their bold runs, tables as TableBlock. Setting new text
// parses it again; blocks that did not change keep their widgets, so a streaming answer does not flicker.
class MarkdownView : public QWidget {
    Q_OBJECT
public:
    MarkdownView(const QString& text = {}, TextStep step = TextStep::base, const Token& color = Palette::text,
                 QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    const QList<Markdown::Block>& blocks() const { return m_blocks; }
    // The widget of each block, in order.
    QList<QWidget*> blockWidgets() const { return m_widgets; }

private:
    QWidget* makeBlock(const Markdown::Block& block);

    QString m_text;
    TextStep m_step;
    Token m_color;
    QList<Markdown::Block> m_blocks;
    QList<QWidget*> m_widgets;
    QVBoxLayout* m_layout;
};

// A bulleted or numbered list: markers right-aligned in a column at least 12 points wide, 8 points
// before each item's text; items 4 points apart, the whole list indented by 4.
class MarkdownList : public QWidget {
    Q_OBJECT
public:
    MarkdownList(const QStringList& items, bool ordered, TextStep step, const Token& color,
                 QWidget* parent = nullptr);

    // The marker of item `index`: "•", or its position from 1 followed by ".".
    static QString marker(int index, bool ordered);
};

} // namespace nolvar
