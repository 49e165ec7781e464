#pragma once

#include "design/PressStyle.h"

#include <QAbstractButton>
#include <QWidget>

namespace nolvar {

class LevelBars;
class TokenLabel;

// The Stop button of the listening bar: a white capsule with a square and "Stop" in the brand colour.
class StopCapsule : public QAbstractButton {
    Q_OBJECT
public:
    explicit StopCapsule(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PressStyle m_press;
};

// The brand-blue capsule shown while a séance prepares or listens: the level meter, "Getting ready" or the
// elapsed time, and Stop (also Ctrl+.), which is disabled while preparing.
class ListeningBar : public QWidget {
    Q_OBJECT
public:
    explicit ListeningBar(QWidget* parent = nullptr);

    static constexpr int barHeight = 54;

    void set(double level, double elapsed, bool preparing);

    LevelBars* meter() const { return m_meter; }
    TokenLabel* timeLabel() const { return m_time; }
    StopCapsule* stopButton() const { return m_stop; }

signals:
    void stopRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF capsule() const;

    LevelBars* m_meter;
    TokenLabel* m_time;
    StopCapsule* m_stop;
};

} // namespace nolvar
