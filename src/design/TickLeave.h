#pragma once

#include <QObject>
#include <QVariantAnimation>

class QWidget;

namespace nolvar {

class RiseEffect;

// Lets a ticked row leave: half a second after `on` turns true the row fades out over 0.3 s (ease-in)
// while sliding 16 points to the right (fading only with reduced motion). `on` turning false shows the
// row again at once. The row is never removed; that is its list's business. The value `on` has when the
// modifier is made does nothing by itself.
class TickLeave : public QObject {
    Q_OBJECT
public:
    TickLeave(QWidget* row, bool on);

    static constexpr int delayMs = 500;
    static constexpr int durationMs = 300;
    static constexpr double distance = 16;

    struct State {
        double opacity;
        double shift;
        friend bool operator==(const State&, const State&) = default;
    };
    // The look `ms` after `on` turned true.
    static State stateAt(double ms, bool still);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    // Gone from sight (the fade has run to its end).
    bool isGone() const;

private:
    void apply(const State& state);

    QWidget* m_row;
    bool m_on;
    bool m_still = false;
    State m_state{1, 0};
    QVariantAnimation m_clock;
};

} // namespace nolvar
