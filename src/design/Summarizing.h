#pragma once

#include "design/ConstellationModel.h"
#include "design/FrameClock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace nolvar {

// The large waiting picture shown while the service writes a summary: a cloud of 800 dots that gathers
// into a turning sphere every 7.6 s, under the shimmering title "Nolvar is summarizing" and a caption that
// steps through five descriptions of the work every 2.6 s. Once done, the sphere gathers, glows, swells
// and fades; `writing` is emitted once when the result can be shown and `gone` once when the picture has
// gone. With reduced motion the picture stands still and both are emitted at once when done.
class Summarizing : public QWidget {
    Q_OBJECT
public:
    explicit Summarizing(QWidget* parent = nullptr);

    static constexpr int viewHeight = 384;
    static constexpr int stepMs = 2600;
    static constexpr double topReserve = 64;
    static const QStringList& captions();

    // Where a caption stands during a change of step (`change` 0 → 1): the old one (`leaving`) first fades
    // and sinks 8 points, then the new one fades in rising from 8 points below. `offset` moves it down.
    struct CaptionPlace {
        bool leaving = false;
        double opacity = 1;
        double offset = 0;
        friend bool operator==(const CaptionPlace&, const CaptionPlace&) = default;
    };
    static CaptionPlace captionPlace(double change, bool hasPrevious);

    bool isDone() const { return m_done; }
    void setDone(bool done);
    int step() const { return m_step; }
    ConstellationModel& model() { return m_model; }
    // Seconds since the view was made.
    double elapsed() const;

signals:
    void writing();
    void gone();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void advanceStep();

    ConstellationModel m_model;
    QElapsedTimer m_began;
    FrameClock m_frames{this};
    QTimer m_steps;
    QVariantAnimation m_captionChange; // 0 → 1 as the new caption replaces the old
    QVariantAnimation m_titleFade;     // the title and caption fade out when done
    int m_step = 0;
    int m_previousStep = -1;
    bool m_done = false;
    bool m_wrote = false;
    bool m_left = false;
};

} // namespace nolvar
