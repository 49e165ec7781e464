#pragma once

#include <QTimer>

class QWidget;

namespace nolvar {

// Repaints a widget about sixty times a second while it is shown and motion is not reduced; follows the
// motion setting by itself, and the widget calls follow() when it is shown and stop() when it is hidden.
class FrameClock {
public:
    explicit FrameClock(QWidget* widget);
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    bool isRunning() const { return m_timer.isActive(); }
    // Runs or stops as the widget's visibility and the motion setting allow, and repaints once.
    void follow();
    void stop() { m_timer.stop(); }

private:
    QWidget* m_widget;
    QTimer m_timer;
};

} // namespace nolvar
