#pragma once

#include "design/Palette.h"

#include <QWidget>

class QPainter;

namespace nolvar {

// The five-bar level meter: bars of 8, 13, 18, 13 and 8 points, 3 wide and 2.5 apart; bar i is lit when
// level × 5 exceeds i × 0.6 + 0.05. Hidden from assistive technologies.
class LevelBars : public QWidget {
    Q_OBJECT
public:
    // `off` is the `on` colour at opacity `offOpacity`.
    LevelBars(const Token& on, double offOpacity, QWidget* parent = nullptr);

    static constexpr int bars = 5;
    static constexpr double barWidth = 3;
    static constexpr double gap = 2.5;

    double level() const { return m_level; }
    void setLevel(double level);

    // Whether bar i is lit at this level; a level that is not a finite number lights nothing.
    static bool isLit(int bar, double level);
    static int litCount(double level);
    static QSizeF meterSize();
    // Draws the meter with its top-left corner at `origin`.
    static void paint(QPainter& painter, const QPointF& origin, double level, const QColor& on,
                      const QColor& off);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Token m_on;
    double m_offOpacity;
    double m_level = 0;
};

} // namespace nolvar
