#pragma once

#include "design/PressStyle.h"
#include "seance/screens/LevelBars.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace nolvar {

class NotchModel;
class Seance;

// The running time of the pill: whole seconds, the fraction dropped; "0:05", "12:34", "1:02:03".
QString pillClock(double seconds);

// The pill's round Stop button: a brand circle with a small white square.
class StopCircle : public QAbstractButton {
    Q_OBJECT
public:
    explicit StopCircle(QWidget* parent = nullptr);
    static constexpr int side = 34;
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    PressStyle m_press;
};

// What the pill draws: a black shape at the top of its window with the brand mark, a small level meter and
// the running time; open, a card that adds the séance's title, what is being heard and a Stop button. A
// click elsewhere on the pill asks for the séance screen.
class NotchPillView : public QWidget {
    Q_OBJECT
public:
    NotchPillView(NotchModel& model, Seance& seance, QWidget* parent = nullptr);

    // The first partial text that is not empty, else the last line, else "Getting ready" or "Listening".
    static QString liveLine(const Seance& seance);

    // How open the drawing is, from 0 to 1.
    double openness() const { return m_openness; }
    // The pill's outline in this view's coordinates, as drawn now.
    QPainterPath outline() const;
    QRectF pillRect() const;
    StopCircle* stopButton() const { return m_stop; }
    // The live line shown, and the one it replaced while that one still fades out (empty when none).
    QString shownLine() const { return m_line; }
    QString fadingLine() const { return m_fading; }
    const LevelGlow& meterGlow() const { return m_glow; }

signals:
    // A click on the pill outside the Stop button, or a Stop that has finished.
    void openRequested();
    // The outline moved or changed its shape.
    void outlineChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void animateOpen(bool open, bool animated);
    void placeStop();
    void updateMeter();
    void updateLine();
    QCoro::Task<> runStop();

    NotchModel& m_model;
    Seance& m_seance;
    StopCircle* m_stop;
    QVariantAnimation m_animation;
    double m_openness = 0;
    LevelGlow m_glow;
    QString m_line;
    QString m_fading;
    QVariantAnimation m_lineFade;
    double m_lineShown = 1;
    bool m_pressed = false;
};

} // namespace nolvar
