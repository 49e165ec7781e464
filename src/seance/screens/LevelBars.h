#pragma once

#include "design/Palette.h"

#include <QObject>
#include <QVariantAnimation>
#include <QWidget>

#include <array>

class QPainter;

namespace nolvar {

// How lit each of the meter's five bars is, from 0 (the `off` colour) to 1 (the `on` colour). When the level
// lights another set of bars the colours ease there over 0.15 s.
class LevelGlow : public QObject {
    Q_OBJECT
public:
    using Amounts = std::array<double, 5>;

    explicit LevelGlow(QObject* parent = nullptr);

    // Eases towards the bars this level lights (or jumps there without `animate`).
    void setLevel(double level, bool animate = true);
    const Amounts& amounts() const { return m_now; }
    // 1 for each bar that `level` lights, 0 for the others.
    static Amounts target(double level);

signals:
    void changed();

private:
    Amounts m_from{};
    Amounts m_to{};
    Amounts m_now{};
    QVariantAnimation m_animation;
};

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
    // The colours as drawn now.
    const LevelGlow::Amounts& glow() const { return m_glow.amounts(); }

    // Whether bar i is lit at this level; a level that is not a finite number lights nothing.
    static bool isLit(int bar, double level);
    static int litCount(double level);
    static QSizeF meterSize();
    // Draws the meter with its top-left corner at `origin`, each bar between `off` and `on` by its amount.
    static void paint(QPainter& painter, const QPointF& origin, const LevelGlow::Amounts& lit,
                      const QColor& on, const QColor& off);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Token m_on;
    double m_offOpacity;
    double m_level = 0;
    LevelGlow m_glow;
};

} // namespace nolvar
