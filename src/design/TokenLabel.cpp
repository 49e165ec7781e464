/*
 * Paints plain text itself, in one of three ways: wrapped, on one line with fixed-width digits, or
 * on one elided line. Setters that can change the size also call updateGeometry(), so layouts ask
 * for the hints again; the others only repaint. The text doubles as the accessible name.
 */
#include "design/TokenLabel.h"

#include "design/TabularDigits.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace nolvar {

TokenLabel::TokenLabel(const QString& text, const QFont& font, const Token& color, QWidget* parent)
    : QWidget(parent), m_text(text), m_font(font), m_color(color) {
    // Qualified because this class has a setFont() of its own, which hides the base's.
    QWidget::setFont(font);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TokenLabel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void TokenLabel::setColor(const Token& color) {
    m_color = color;
    update();
}

void TokenLabel::setFont(const QFont& font) {
    m_font = font;
    QWidget::setFont(font);
    updateGeometry();
    update();
}

void TokenLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void TokenLabel::setWordWrap(bool wrap) {
    m_wrap = wrap;
    // One line has a fixed height; a wrapping label must be free to take the height
    // heightForWidth() gives.
    setSizePolicy(QSizePolicy::Preferred, wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    updateGeometry();
    update();
}

void TokenLabel::setTabularDigits(bool tabular) {
    if (tabular == m_tabular)
        return;
    m_tabular = tabular;
    updateGeometry();
    update();
}

void TokenLabel::setElideMode(Qt::TextElideMode mode) {
    m_elide = mode;
    update();
}

QString TokenLabel::shownText() const {
    const QFontMetricsF metrics(m_font);
    // Tabular text has its own cutting, which does not use the elide mode.
    if (m_tabular)
        return tabularElided(metrics, m_text, width());
    // Of 5000 characters the middle 904 are left out before measuring; up to 4096 the text is
    // measured whole.
    if (m_elide == Qt::ElideMiddle && m_text.size() > 4096) {
        // Both ends of a very long text are all a line can show; the middle is never laid out.
        QString ends = m_text.left(2048) + m_text.right(2048);
        return metrics.elidedText(ends, Qt::ElideMiddle, width());
    }
    return metrics.elidedText(m_text, m_elide, width());
}

QSize TokenLabel::sizeHint() const {
    const QFontMetricsF m(m_font);
    // Measured as it will be drawn: wrapped text is painted without tabular digits. Rounding up
    // keeps a label at its hinted width from cutting its own text.
    const double width = m_tabular && !m_wrap ? tabularAdvance(m, m_text) : m.horizontalAdvance(m_text);
    return {int(std::ceil(width)), int(std::ceil(m.height()))};
}

QSize TokenLabel::minimumSizeHint() const {
    // A width of 0 lets a layout squeeze the label, which then elides or wraps.
    return {0, int(std::ceil(QFontMetricsF(m_font).height()))};
}

int TokenLabel::heightForWidth(int width) const {
    const QFontMetricsF m(m_font);
    // Needs the same flags as the wrapped drawing in paintEvent(); 1e6 leaves the height
    // unbounded.
    const QRectF r = m.boundingRect(QRectF(0, 0, width, 1e6), int(Qt::TextWordWrap | m_alignment), m_text);
    // Empty text still takes one line.
    return int(std::ceil(std::max(r.height(), m.height())));
}

void TokenLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(m_color.on(this));
    // Wrapping comes first, so it overrides both tabular digits and eliding.
    if (m_wrap) {
        p.drawText(rect(), int(Qt::TextWordWrap | m_alignment), m_text);
        return;
    }
    if (m_tabular) {
        drawTabular(p, QRectF(rect()), m_alignment, shownText());
        return;
    }
    // A line break in the text is drawn as a space, which keeps it on one line.
    p.drawText(rect(), int(m_alignment | Qt::TextSingleLine), shownText());
}

} // namespace nolvar

#include "moc_TokenLabel.cpp"
