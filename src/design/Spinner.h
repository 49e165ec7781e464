#pragma once

#include "design/Palette.h"

#include <QVariantAnimation>
#include <QWidget>

class QPainter;

namespace nolvar {

// Paints three quarters of a circle, 2 points wide with round caps, turned by `angle` degrees.
void paintSpinner(QPainter& painter, const QRectF& rect, double angle, const QColor& color);

// The turning shared by painted controls that show a spinner of their own: 0 to 360 degrees every 0.8 s.
class SpinnerTurn : public QVariantAnimation {
    Q_OBJECT
public:
    explicit SpinnerTurn(QObject* parent = nullptr);
};

// A turning progress arc: once every 0.8 s, for as long as it is shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size, const Token& color = Palette::text, QWidget* parent = nullptr);

    void setColor(const Token& color);
    bool isTurning() const { return m_turn.state() == QAbstractAnimation::Running; }
    double angle() const { return m_angle; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_size;
    Token m_color;
    double m_angle = 0;
    SpinnerTurn m_turn;
};

} // namespace nolvar
