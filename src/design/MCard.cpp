/*
 * Draws a rounded card behind one content widget, with room for its shadow inside the widget's own
 * bounds. The layout's bottom margin and cardRect() both leave out shadowRoom, so they must change
 * together.
 */
#include "design/MCard.h"

#include "design/Appearance.h"
#include "design/Palette.h"
#include "design/ShadowToken.h"
#include "design/Shapes.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace nolvar {

MCard::MCard(double padding, QWidget* content, QWidget* parent) : QWidget(parent), m_content(content) {
    auto* layout = new QVBoxLayout(this);
    // Halves round away from zero: 12.5 gives 13.
    const int p = int(std::round(padding));
    layout->setContentsMargins(p, p, p, p + shadowRoom);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content);
}

QRectF MCard::cardRect() const {
    return QRectF(rect()).adjusted(0, 0, 0, -shadowRoom);
}

void MCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::isDark(this);
    const QRectF card = cardRect();
    // Shadow first, so the surface is painted over it; border last, so the fill cannot hide it.
    paintShadow(p, card, radius, ShadowToken::sm, dark);
    p.fillPath(roundedPath(card, radius), Palette::surface.resolve(dark));
    p.setPen(QPen(Palette::line.resolve(dark), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(innerBorderPath(card, radius));
}

} // namespace nolvar

#include "moc_MCard.cpp"
