#pragma once

#include "design/BrandText.h"
#include "design/Markdown.h"
#include "design/Palette.h"
#include "design/RunText.h"

#include <QWidget>

#include <utility>

namespace nolvar {

// Wrapping, selectable text made of plain and bold runs, laid out with QTextLayout: the text is never
// read as HTML. Plain runs take the style's font; bold runs the system font at the step's size, semibold.
// Drag to select; Ctrl+C or the context menu copies the selection as plain text.
class RunLabel : public QWidget {
    Q_OBJECT
public:
    RunLabel(const QList<Markdown::Run>& runs, BrandText style, const Token& color,
             QWidget* parent = nullptr);
    ~RunLabel() override;

    void setRuns(const QList<Markdown::Run>& runs);
    QString text() const { return m_text.text(); }
    const QList<Markdown::Run>& runs() const { return m_text.runs(); }
    void setStyle(BrandText style);
    void setColor(const Token& color);
    // A font for every run, whatever its weight (table cells).
    void setFonts(const QFont& plain, const QFont& bold);
    void setAlignment(Qt::Alignment alignment);

    QString selectedText() const;
    void selectAll();
    // Selects from `anchor` to `cursor`, as a drag would; nothing when either is outside the text.
    void select(int anchor, int cursor);
    // Where a press or a drag left the selection: its anchor and the end the pointer moved; {-1, -1} when
    // there is none.
    std::pair<int, int> selection() const { return {m_anchor, m_cursor}; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Width of the text on one line.
    double naturalWidth() const;
    // The place in the text nearest `point`: the end of a line for a point beside it.
    int positionAt(const QPointF& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void changed();

    RunText m_text;
    BrandText m_style;
    Token m_color;
    int m_anchor = -1;
    int m_cursor = -1;
};

} // namespace nolvar
