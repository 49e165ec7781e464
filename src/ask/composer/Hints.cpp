/*
 * Shows a list of hints one after another and animates the change between them. While the widget
 * is visible and has at least two hints, a timer calls advance, which remembers the outgoing hint,
 * moves the turn on and starts two animations. Their value changes trigger repaints, and
 * paintEvent reads both to place the outgoing and incoming text.
 */
#include "ask/composer/Hints.h"

#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Motion.h"
#include "design/Palette.h"

#include <QFontMetricsF>
#include <QPainter>

namespace nolvar {

Hints::Hints(const QStringList& hints, QWidget* parent) : QWidget(parent), m_hints(hints) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFont(systemFont(15));
    m_cycle.setInterval(periodMs);
    connect(&m_cycle, &QTimer::timeout, this, &Hints::advance);
    m_enter.setStartValue(0.0);
    m_enter.setEndValue(1.0);
    m_leave.setStartValue(0.0);
    m_leave.setEndValue(1.0);
    connect(&m_enter, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_leave, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_leave, &QVariantAnimation::finished, this, [this] { m_leaving.clear(); });
}

QString Hints::current() const {
    if (m_hints.isEmpty())
        return {};
    // The turn keeps growing and is wrapped here, so it stays valid when the list changes length:
    // turn 5 shows index 2 of three hints and index 1 of four.
    return m_hints.at(m_turn % m_hints.size());
}

void Hints::setHints(const QStringList& hints) {
    const bool countChanged = hints.size() != m_hints.size();
    m_hints = hints;
    if (countChanged)
        restart();
    update();
}

void Hints::restart() {
    m_cycle.stop();
    // One hint has nothing to change to, and a hidden widget needs no timer; showEvent comes back
    // here and starts a full period.
    if (m_hints.size() >= 2 && isVisible())
        m_cycle.start();
}

void Hints::advance() {
    // Must be read before the turn moves on, or the new hint would be drawn as the leaving one.
    // Stopping a running animation below does not emit finished, so this text is not cleared by
    // it.
    m_leaving = current();
    ++m_turn;
    const bool reduced = Appearance::shared().reducedMotion();
    m_enter.stop();
    m_leave.stop();
    m_enter.setDuration(reduced ? 300 : 500);
    m_enter.setEasingCurve(easeOut());
    m_leave.setDuration(300);
    m_leave.setEasingCurve(reduced ? easeOut() : QEasingCurve(QEasingCurve::InCubic));
    m_enter.start();
    m_leave.start();
    update();
}

void Hints::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    restart();
}

void Hints::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_cycle.stop();
}

QSize Hints::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The width is truncated to an int, so one pixel is added to keep the text from being elided.
    return {int(metrics.horizontalAdvance(current())) + 1, int(std::ceil(metrics.height()))};
}

void Hints::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setClipRect(rect());
    p.setFont(font());
    p.setPen(Palette::textFaint.on(this));
    const bool reduced = Appearance::shared().reducedMotion();
    const double h = height();
    const auto draw = [&](const QString& text, double opacity, double dy) {
        p.setOpacity(opacity);
        const QRectF box(0, dy, width(), QFontMetricsF(font()).height());
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font()).elidedText(text, Qt::ElideRight, width()));
    };
    const bool entering = m_enter.state() == QAbstractAnimation::Running;
    const double in = entering ? m_enter.currentValue().toDouble() : 1.0;
    if (!m_leaving.isEmpty() && m_leave.state() == QAbstractAnimation::Running) {
        const double out = m_leave.currentValue().toDouble();
        // Both texts move up together: at height 20, with each value at 0.25, the old one sits at
        // -5 and the new one at 15. Reduced motion keeps both at 0 and changes opacity alone.
        draw(m_leaving, 1.0 - out, reduced ? 0.0 : -out * h);
    }
    draw(current(), in, reduced ? 0.0 : (1.0 - in) * h);
}

} // namespace nolvar

#include "moc_Hints.cpp"
