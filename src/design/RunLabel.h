#pragma once

#include "design/BrandText.h"
#include "design/Markdown.h"
#include "design/Palette.h"

#include <QVarLengthArray>
#include <QWidget>

#include <memory>
#include <optional>

class QTextLayout;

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
    QString text() const { return m_text; }
    const QList<Markdown::Run>& runs() const { return m_runs; }
    void setStyle(BrandText style);
    void setColor(const Token& color);
    // A font for every run, whatever its weight (table cells).
    void setFonts(const QFont& plain, const QFont& bold);
    void setAlignment(Qt::Alignment alignment);

    QString selectedText() const;
    void selectAll();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Width of the text on one line.
    double naturalWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The text shaped with its fonts and formats, not yet laid out.
    std::unique_ptr<QTextLayout> shaped() const;
    // Lays the text out at `width` (kept until the width, text or style changes); returns its height.
    QTextLayout& layoutAt(double width, double* height = nullptr) const;
    // The text on one line: its width and height (kept until the text or style changes).
    QSizeF natural() const;
    int positionAt(const QPointF& point) const;
    void invalidate();

    QList<Markdown::Run> m_runs;
    QString m_text;
    BrandText m_style;
    Token m_color;
    QFont m_plain;
    QFont m_bold;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable double m_layoutWidth = -1;
    mutable double m_layoutHeight = 0;
    // Layouts ask for the height at a few widths in turn; each answer is kept so that none lays the
    // text out again while it stays the same.
    mutable QVarLengthArray<QPair<int, int>, 4> m_heights;
    mutable std::optional<QSizeF> m_natural;
    mutable std::unique_ptr<QTextLayout> m_onOneLine; // the text laid out to measure m_natural
    int m_anchor = -1;
    int m_cursor = -1;
};

} // namespace nolvar
