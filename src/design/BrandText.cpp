#include "design/BrandText.h"

#include "design/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <optional>

namespace nolvar {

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

// Lays the text out in lines of `width` (unbounded when not wrapping) and returns the height of the
// whole block: each line takes its natural height plus the line spacing, and the block is padded by
// half the spacing above and below.
double BrandLabel::layoutHeight(double width, double* naturalWidth) const {
    const double spacing = m_style.lineSpacing();
    QTextLayout layout(m_text, m_style.font());
    QTextOption option;
    option.setWrapMode(m_wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    double widest = 0;
    int lines = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        if (m_wrap)
            line.setLineWidth(width);
        y += line.height() + spacing;
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    if (lines == 0)
        y = QFontMetricsF(m_style.font()).height() + spacing;
    if (naturalWidth)
        *naturalWidth = widest;
    return y;
}

QSize BrandLabel::sizeHint() const {
    double width = 0;
    const double height = layoutHeight(1e6, &width);
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize BrandLabel::minimumSizeHint() const {
    if (!m_wrap)
        return sizeHint();
    return {0, int(std::ceil(layoutHeight(1e6)))};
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
    QTextOption option;
    option.setWrapMode(m_wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    if (m_wrap)
        option.setAlignment(m_alignment & Qt::AlignHorizontal_Mask);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = spacing * 0.5;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(m_wrap ? width() : 1e6);
        double x = 0;
        if (!m_wrap) {
            if (m_alignment & Qt::AlignHCenter)
                x = (width() - line.naturalTextWidth()) / 2;
            else if (m_alignment & Qt::AlignRight)
                x = width() - line.naturalTextWidth();
        }
        line.setPosition(QPointF(x, y));
        y += line.height() + spacing;
    }
    layout.endLayout();
    const double blockHeight = y - spacing * 0.5;
    double top = 0;
    if (m_alignment & Qt::AlignVCenter)
        top = (height() - blockHeight) / 2;
    else if (m_alignment & Qt::AlignBottom)
        top = height() - blockHeight;
    layout.draw(&p, QPointF(0, top));
}

} // namespace nolvar
