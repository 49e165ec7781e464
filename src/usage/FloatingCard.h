#pragma once

#include "design/ChartCard.h"

#include <QPointer>
#include <QWidget>

namespace nolvar::usage {

// A chart's hover card, shown above the chart and beyond its bounds: it lives on the nearest ancestor that
// calls itself a card layer (else the window), follows the chart's coordinates and takes no pointer events.
class FloatingCard : public QWidget {
    Q_OBJECT
public:
    explicit FloatingCard(QWidget* chart);
    ~FloatingCard() override;

    // Marks a widget as the layer that holds the cards of the charts inside it.
    static void makeLayer(QWidget* widget);

    // Shows `card` with its top-left corner at `at`, in the chart's coordinates.
    void showCard(const ChartCard& card, const QPointF& at);
    void hideCard();
    const ChartCard& card() const { return m_card; }
    // The card's own rectangle on its layer, without the room for the shadow.
    QRect cardGeometry() const { return geometry().adjusted(margin, margin, -margin, -margin); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int margin = 12; // room for the shadow
    QPointer<QWidget> m_chart;
    ChartCard m_card;
};

} // namespace nolvar::usage
