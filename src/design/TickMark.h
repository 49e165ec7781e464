#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace nolvar {

// A green check in a circle that pops in the first time it is shown: it fades in over 0.5 s (ease-out)
// while growing from 80 % to full size; with reduced motion it only fades in.
class TickMark : public QWidget {
    Q_OBJECT
public:
    explicit TickMark(int size, QWidget* parent = nullptr);

    static constexpr int durationMs = 500;

    struct State {
        double opacity;
        double scale;
        friend bool operator==(const State&, const State&) = default;
    };
    // The look `ms` after it appeared.
    static State stateAt(double ms, bool still);

    bool hasAppeared() const { return m_appeared; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int m_size;
    bool m_appeared = false;
    bool m_still = false;
    double m_elapsed = 0;
    QVariantAnimation m_clock;
};

} // namespace nolvar
