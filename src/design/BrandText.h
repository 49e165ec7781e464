#pragma once

#include "design/Palette.h"
#include "design/TextStep.h"

#include <QFont>
#include <QWidget>

namespace nolvar {

// The brand text style of a step: font, letter spacing, line spacing and vertical padding, so that one
// line occupies about the step's target height.
struct BrandText {
    TextStep step = TextStep::base;
    bool heading = false;                 // the brand serif with negative tracking
    QFont::Weight weight = QFont::Normal; // system font weight; unused for headings

    // The font with its tracking applied.
    QFont font() const;
    // Letter spacing in points: -0.016 × size for headings, else 0.
    double tracking() const;
    // Extra space between lines: target − natural line height, never negative.
    double lineSpacing() const;
    // Space above and below the text: half the line spacing.
    double padding() const { return lineSpacing() * 0.5; }

    friend bool operator==(const BrandText&, const BrandText&) = default;
};

// A plain-text label set in a BrandText style, wrapping at word boundaries. A label that does not wrap can
// draw its digits with equal widths (a count, a figure), so they keep their width as they change.
class BrandLabel : public QWidget {
    Q_OBJECT
public:
    explicit BrandLabel(const QString& text = {}, BrandText style = {}, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setStyle(BrandText style);
    void setColor(const Token& color);
    void setAlignment(Qt::Alignment alignment);
    void setWordWrap(bool wrap);
    // Digits of equal width; only a label that does not wrap draws them.
    void setTabularDigits(bool tabular);
    bool tabularDigits() const { return m_tabular; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double layoutHeight(double width, double* naturalWidth = nullptr) const;
    bool drawsTabular() const { return m_tabular && !m_wrap; }

    QString m_text;
    BrandText m_style;
    Token m_color = Palette::text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    bool m_wrap = true;
    bool m_tabular = false;
};

} // namespace nolvar
