#pragma once

#include "design/ConstellationModel.h"
#include "design/FrameClock.h"
#include "design/Metrics.h"

#include <QElapsedTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>

namespace nolvar::usage {

// White dots drifting inside a tile of the map of uses. The cloud is made anew each time the view is shown
// and drawn at the display's rate only while it is on screen and motion is not reduced; under reduced
// motion it stands still. It fades in when shown and fades out when its tile lets it go, with reduced
// motion too.
class TileConstellation : public QWidget {
    Q_OBJECT
public:
    TileConstellation(int count, QWidget* parent = nullptr);

    int count() const { return m_count; }
    // Fades out over 0.15 s, then deletes itself.
    void leave();
    bool isLeaving() const { return m_leaving; }
    // How much of the cloud shows: 0 to 1 while it fades in or out.
    double opacity() const { return m_fade.currentValue().toDouble(); }
    bool isRunning() const { return m_clock.isRunning(); }
    // Frames drawn since the view was made (for measurements).
    qint64 frames() const { return m_frames; }
    // Time spent drawing those frames, in nanoseconds.
    qint64 drawNanos() const { return m_drawNanos; }
    // The clip shape: the tile's rounded rectangle in this view's coordinates.
    void setCornerRadius(double radius) { m_radius = radius; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_count;
    double m_radius = Radius::control;
    std::unique_ptr<ConstellationModel> m_model;
    QElapsedTimer m_began;
    FrameClock m_clock;
    QVariantAnimation m_fade;
    bool m_leaving = false;
    qint64 m_frames = 0;
    qint64 m_drawNanos = 0;
};

} // namespace nolvar::usage
