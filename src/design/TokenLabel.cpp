#include "design/TokenLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace nolvar {

TokenLabel::TokenLabel(const QString& text, const QFont& font, const Token& color, QWidget* parent)
    : QWidget(parent), m_text(text), m_font(font), m_color(color) {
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
    setSizePolicy(QSizePolicy::Preferred, wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QSize TokenLabel::sizeHint() const {
    const QFontMetricsF m(m_font);
    return {int(std::ceil(m.horizontalAdvance(m_text))), int(std::ceil(m.height()))};
}

QSize TokenLabel::minimumSizeHint() const {
    return {0, int(std::ceil(QFontMetricsF(m_font).height()))};
}

int TokenLabel::heightForWidth(int width) const {
    const QFontMetricsF m(m_font);
    const QRectF r = m.boundingRect(QRectF(0, 0, width, 1e6), int(Qt::TextWordWrap | m_alignment), m_text);
    return int(std::ceil(std::max(r.height(), m.height())));
}

void TokenLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(m_color.on(this));
    if (m_wrap) {
        p.drawText(rect(), int(Qt::TextWordWrap | m_alignment), m_text);
        return;
    }
    const QString shown = QFontMetricsF(m_font).elidedText(m_text, Qt::ElideRight, width());
    p.drawText(rect(), int(m_alignment | Qt::TextSingleLine), shown);
}

} // namespace nolvar
