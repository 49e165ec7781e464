/*
 * Draws a turning arc and drives the animation that turns it. The animation loops without end,
 * started when the widget is shown and stopped when it is hidden. Each value it yields is kept as
 * the angle and asks for a repaint, which passes that angle to the free painting function.
 */
#include "design/Spinner.h"

#include "design/Decorative.h"

#include <QPainter>
#include <QPainterPath>

namespace nolvar {

void paintSpinner(QPainter& painter, const QRectF& rect, double angle, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.translate(rect.center());
    painter.rotate(angle);
    // A stroke 2 wide reaches 1 beyond its path: a frame of 16 gives a circle 14 across, from -7
    // to 7 around the origin, which now lies at the frame's centre.
    const double side = std::min(rect.width(), rect.height()) - 2; // keep the stroke inside the frame
    const QRectF circle(-side / 2, -side / 2, side, side);
    QPainterPath arc;
    arc.arcMoveTo(circle, 0);
    arc.arcTo(circle, 0, -270); // clockwise on screen, from three o'clock
    painter.drawPath(arc);
    painter.restore();
}

SpinnerTurn::SpinnerTurn(QObject* parent) : QVariantAnimation(parent) {
    setStartValue(0.0);
    setEndValue(360.0);
    setDuration(800);
    setLoopCount(-1);
}

Spinner::Spinner(int size, const Token& color, QWidget* parent)
    : QWidget(parent), m_size(size), m_color(color) {
    setDecorative(this);
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toDouble();
        update();
    });
}

void Spinner::setColor(const Token& color) {
    m_color = color;
    update();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSpinner(p, QRectF(0, 0, m_size, m_size), m_angle, m_color.on(this));
}

void Spinner::showEvent(QShowEvent*) {
    m_turn.start();
}

void Spinner::hideEvent(QHideEvent*) {
    m_turn.stop();
}

} // namespace nolvar

#include "moc_Spinner.cpp"
