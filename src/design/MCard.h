#pragma once

#include "design/Metrics.h"

#include <QWidget>

namespace nolvar {

// A raised card: the content with `padding` points on every side, on the surface colour in a rounded
// rectangle of radius 14 with a 1-point line inside its edge and the small shadow, as wide as it is given.
class MCard : public QWidget {
    Q_OBJECT
public:
    // The card takes ownership of `content`.
    MCard(double padding, QWidget* content, QWidget* parent = nullptr);

    static constexpr double radius = Radius::card;
    // Room kept under the card for its shadow.
    static constexpr int shadowRoom = Spacing::xxs;

    QWidget* content() const { return m_content; }
    // The card's own rectangle inside the widget.
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content;
};

} // namespace nolvar
