#pragma once

#include "design/FrameClock.h"

#include <QElapsedTimer>
#include <QWidget>

#include <memory>

namespace nolvar {

class ConstructModel;

// The square waiting mark: about 300 dots turn as a sphere, fly onto the brand mark clockwise from twelve
// o'clock, fill and hold it, then fly back; six seconds a loop, restarted each time it comes on screen.
// With reduced motion it shows the finished mark, still. Repainted by a timer while shown.
class Thinking : public QWidget {
    Q_OBJECT
public:
    explicit Thinking(int size = 32, int count = 300, QWidget* parent = nullptr);

    // Loop time (0 ≤ t < 6.6 model units) `ms` after the loop began; 6.6 units run in 6 seconds.
    static double loopTime(qint64 ms);

    bool hasModel() const { return m_model != nullptr; }
    bool isAnimating() const { return m_frames.isRunning(); }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_size;
    int m_count;
    std::shared_ptr<const ConstructModel> m_model;
    QElapsedTimer m_began;
    FrameClock m_frames{this};
};

} // namespace nolvar
