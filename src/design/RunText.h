#pragma once

#include "design/Markdown.h"

#include <QBrush>
#include <QFont>
#include <QPair>
#include <QSizeF>
#include <QVarLengthArray>

#include <memory>
#include <optional>

class QPainter;
class QTextLayout;

namespace nolvar {

struct BrandText;

// The fonts and line spacing runs are laid out with.
struct RunFonts {
    QFont plain;
    QFont bold;
    double lineSpacing = 0;

    // Body text in `style`: plain runs in its font, bold ones in the system font at its size, semibold.
    static RunFonts of(const BrandText& style);
};

// Plain and bold runs shaped and laid out in wrapping lines with QTextLayout, never read as HTML: what a
// label or a painted block of an answer draws. The layout at the last width asked is kept for painting
// and hit testing; heights are kept for a few widths, since layouts ask for several in turn.
class RunText {
public:
    RunText(const QList<Markdown::Run>& runs, const RunFonts& fonts);
    RunText(RunText&&) noexcept;
    RunText& operator=(RunText&&) noexcept;
    ~RunText();

    void setRuns(const QList<Markdown::Run>& runs);
    const QList<Markdown::Run>& runs() const { return m_runs; }
    const QString& text() const { return m_text; }
    void setFonts(const RunFonts& fonts);
    void setAlignment(Qt::Alignment alignment);

    // The text on one line: its width and height.
    QSizeF natural() const;
    int heightForWidth(int width) const;
    // The cursor position nearest `point` of the text laid out at `width`.
    int positionAt(const QPointF& point, double width) const;
    // The word around `position`, as [start, end).
    QPair<int, int> wordAt(int position) const;
    // Draws the text laid out at `width` with its top left at `at`, with [selectStart, selectEnd) in the
    // selection colours of `selection` and `selected`.
    void draw(QPainter& p, const QPointF& at, double width, int selectStart = 0, int selectEnd = 0,
              const QBrush& selection = {}, const QBrush& selected = {}) const;

private:
    std::unique_ptr<QTextLayout> shaped() const;
    QTextLayout& layoutAt(double width, double* height = nullptr) const;
    void invalidate();

    QList<Markdown::Run> m_runs;
    QString m_text;
    RunFonts m_fonts;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable double m_layoutWidth = -1;
    mutable double m_layoutHeight = 0;
    mutable QVarLengthArray<QPair<int, int>, 4> m_heights;
    mutable std::optional<QSizeF> m_natural;
    mutable std::unique_ptr<QTextLayout> m_onOneLine; // the text laid out to measure m_natural
};

} // namespace nolvar
