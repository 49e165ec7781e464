#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace nolvar::usage {

// How much of a free allowance is used: a 72-point ring that turns to warning at 80 % and to danger at
// 100 %, with the percentage in its middle. The arc grows in from 12 o'clock when first shown.
class LimitRing : public QWidget {
    Q_OBJECT
public:
    explicit LimitRing(double part, QWidget* parent = nullptr);

    void setPart(double part);
    double part() const { return m_part; }
    // How much of the arc is drawn, 0 to 1.
    double drawn() const;

    QSize sizeHint() const override { return {72, 72}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    double m_part;
    bool m_shown = false;
    QVariantAnimation m_sweep;
};

} // namespace nolvar::usage
