#include "design/BrandText.h"

#include "design/AccessibleRole.h"
#include "design/Fonts.h"
#include "design/TabularDigits.h"
#include "design/TextLines.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <optional>

namespace nolvar {

namespace {

// The width of a line that never wraps.
constexpr double unbounded = 1e6;

QTextOption textOption(bool wrap, Qt::Alignment alignment) {
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    if (wrap)
        option.setAlignment(alignment & Qt::AlignHorizontal_Mask);
    return option;
}

} // namespace

QFont BrandText::font() const {
    if (!heading)
        return systemFont(textSize(step), weight);
    QFont f = serifFont(step);
    f.setLetterSpacing(QFont::AbsoluteSpacing, tracking());
    return f;
}

double BrandText::tracking() const {
    return heading ? textSize(step) * -0.016 : 0.0;
}

double BrandText::lineSpacing() const {
    const std::optional<QString> family = heading ? std::optional<QString>(serifFamily()) : std::nullopt;
    const double spacing = targetLineHeight(step) - lineHeight(family, textSize(step));
    return spacing >= 0 ? spacing : 0.0;
}

BrandLabel::BrandLabel(const QString& text, BrandText style, QWidget* parent)
    : QWidget(parent), m_text(text), m_style(style) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Read as one text, as a label is, not as a panel a reader takes apart.
    setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(text);
}

void BrandLabel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void BrandLabel::setStyle(BrandText style) {
    m_style = style;
    updateGeometry();
    update();
}

void BrandLabel::setColor(const Token& color) {
    m_color = color;
    update();
}

void BrandLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void BrandLabel::setWordWrap(bool wrap) {
    m_wrap = wrap;
    updateGeometry();
    update();
}

void BrandLabel::setTabularDigits(bool tabular) {
    if (tabular == m_tabular)
        return;
    m_tabular = tabular;
    updateGeometry();
    update();
}

// Lays the text out in lines of `width` (unbounded when not wrapping) and returns the height of the
// whole block: each line takes its natural height plus the line spacing, and the block is padded by
// half the spacing above and below.
double BrandLabel::layoutHeight(double width, double* naturalWidth) const {
    QTextLayout layout(m_text, m_style.font());
    layout.setTextOption(textOption(m_wrap, m_alignment));
    const TextLines lines = layOutLines(layout, m_wrap ? width : unbounded, m_style.lineSpacing());
    if (naturalWidth)
        *naturalWidth = drawsTabular() ? tabularAdvance(QFontMetricsF(m_style.font()), m_text) : lines.widest;
    return lines.height;
}

QSize BrandLabel::sizeHint() const {
    double width = 0;
    const double height = layoutHeight(unbounded, &width);
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize BrandLabel::minimumSizeHint() const {
    if (!m_wrap)
        return sizeHint();
    return {0, int(std::ceil(layoutHeight(unbounded)))};
}

int BrandLabel::heightForWidth(int width) const {
    return int(std::ceil(layoutHeight(width)));
}

void BrandLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(m_color.on(this));
    const double spacing = m_style.lineSpacing();
    QTextLayout layout(m_text, m_style.font());
    layout.setTextOption(textOption(m_wrap, m_alignment));
    const TextLines lines = layOutLines(layout, m_wrap ? width() : unbounded, spacing, spacing * 0.5);
    double top = 0;
    if (m_alignment & Qt::AlignVCenter)
        top = (height() - lines.height) / 2;
    else if (m_alignment & Qt::AlignBottom)
        top = height() - lines.height;
    if (drawsTabular() && layout.lineCount() == 1) {
        // The layout places the line; its digits are drawn in cells of equal width along its baseline.
        const QTextLine line = layout.lineAt(0);
        p.setFont(m_style.font());
        const double advance = tabularAdvance(QFontMetricsF(m_style.font()), m_text);
        double x = 0;
        if (m_alignment & Qt::AlignHCenter)
            x = (width() - advance) / 2;
        else if (m_alignment & Qt::AlignRight)
            x = width() - advance;
        drawTabular(p, QPointF(x, top + line.y() + line.ascent()), m_text);
        return;
    }
    if (!m_wrap) {
        // Unbounded lines cannot be aligned by the layout; each is placed within the label instead.
        for (int i = 0; i < layout.lineCount(); ++i) {
            QTextLine line = layout.lineAt(i);
            double x = 0;
            if (m_alignment & Qt::AlignHCenter)
                x = (width() - line.naturalTextWidth()) / 2;
            else if (m_alignment & Qt::AlignRight)
                x = width() - line.naturalTextWidth();
            line.setPosition(QPointF(x, line.y()));
        }
    }
    layout.draw(&p, QPointF(0, top));
}

} // namespace nolvar

#include "moc_BrandText.cpp"
