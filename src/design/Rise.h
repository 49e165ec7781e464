#pragma once

#include <QGraphicsEffect>
#include <QObject>
#include <QVariantAnimation>

class QWidget;

namespace nolvar {

// Draws a widget faded and moved; Rise, TickLeave and the dialog host drive it.
class RiseEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit RiseEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}

    double opacity() const { return m_opacity; }
    double offset() const { return m_offset; }
    double shift() const { return m_shift; }
    // `offset` moves the drawing down, `shift` to the right.
    void setState(double opacity, double offset, double shift = 0);
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    double m_opacity = 1;
    double m_offset = 0;
    double m_shift = 0;
};

// The first time its widget is shown, fades it in while it rises 8 points into place (fades only with
// reduced motion), with the shared standard ease. It plays once per widget: showing the widget again,
// after it was hidden or scrolled away, finds it already in place.
class Rise : public QObject {
    Q_OBJECT
public:
    static constexpr double distance = 8;

    // Attaches a rise to `widget` (once; a second call returns the first rise).
    static Rise* apply(QWidget* widget);
    // The same, played again each time the widget comes on screen anew (shown after it was hidden), as a
    // view made afresh would.
    static Rise* applyEachShow(QWidget* widget);

    bool shown() const { return m_shown; }
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }
    // The effect while the rise plays; none before and after.
    RiseEffect* effect() const { return m_effect; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Rise(QWidget* widget, bool eachShow);
    void play();

    QWidget* m_widget;
    RiseEffect* m_effect = nullptr;
    QVariantAnimation m_animation;
    bool m_shown = false;
    bool m_reduced = false;
    bool m_eachShow = false;
};

// Applies Rise to any widget and returns it.
inline QWidget* rise(QWidget* widget) {
    Rise::apply(widget);
    return widget;
}

} // namespace nolvar
