/*
 * Shows a chart's card on an ancestor widget, so that the chart's bounds do not clip it. The layer
 * is looked up once, in the constructor, so makeLayer() has to be called and the chart placed in
 * its window before the card is made.
 */
#include "usage/FloatingCard.h"

#include "design/Appearance.h"

#include <QPainter>

#include <cmath>

namespace nolvar::usage {

namespace {

const char* const layerProperty = "nolvarCardLayer";

QWidget* layerOf(QWidget* chart) {
    for (QWidget* w = chart->parentWidget(); w; w = w->parentWidget())
        if (w->property(layerProperty).toBool())
            return w;
    return chart->window();
}

} // namespace

FloatingCard::FloatingCard(QWidget* chart) : QWidget(layerOf(chart)), m_chart(chart) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // A child hidden explicitly stays hidden when its parent is shown, so the card waits for
    // showCard().
    hide();
}

FloatingCard::~FloatingCard() = default;

void FloatingCard::makeLayer(QWidget* widget) {
    widget->setProperty(layerProperty, true);
}

void FloatingCard::showCard(const ChartCard& card, const QPointF& at) {
    if (!m_chart || !parentWidget())
        return;
    m_card = card;
    const QSizeF size = card.size();
    const QPoint origin =
        m_chart->mapTo(parentWidget(), QPoint(int(std::floor(at.x())), int(std::floor(at.y()))));
    // A card of 176 by 90 gets a widget of 200 by 114, moved 12 up and left; painting at the
    // margin then puts the card's corner at `at`.
    setGeometry(origin.x() - margin, origin.y() - margin, int(std::ceil(size.width())) + 2 * margin,
                int(std::ceil(size.height())) + 2 * margin);
    raise();
    show();
    update();
}

void FloatingCard::hideCard() {
    hide();
}

void FloatingCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_card.paint(painter, QPointF(margin, margin), Appearance::isDark(this));
}

} // namespace nolvar::usage

#include "moc_FloatingCard.cpp"
