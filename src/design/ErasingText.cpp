/*
 * Draws a line of text twice, plain and then struck through, and reveals the struck copy over
 * time. The first show starts a clock whose value is the elapsed milliseconds; each tick repaints,
 * and stateAt() turns the time into the copy's clip width and opacity.
 */
#include "design/ErasingText.h"

#include "design/Appearance.h"
#include "design/Motion.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace nolvar {

ErasingText::ErasingText(const QString& text, const QFont& font, const Token& color, QWidget* parent)
    : QWidget(parent), m_text(text), m_font(font), m_color(color) {
    // The text is painted, not held by a label, so readers need it as the name.
    setAccessibleName(text);
    connect(&m_clock, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_elapsed = v.toDouble();
        update();
    });
}

// Time past the end is clamped: 600 ms of 500 gives a full strike.
ErasingText::State ErasingText::stateAt(double ms, bool still) {
    const double length = still ? stillDurationMs : durationMs;
    const double drawn = easeOut().valueForProgress(std::clamp(ms / length, 0.0, 1.0));
    return still ? State{1.0, drawn} : State{drawn, 1.0};
}

QSize ErasingText::sizeHint() const {
    const QFontMetricsF metrics(m_font);
    // Rounded up, so that a fraction of a pixel does not get the text elided.
    return {int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height()))};
}

void ErasingText::showEvent(QShowEvent*) {
    if (m_appeared)
        return;
    m_appeared = true;
    // Read once, so the mode cannot change halfway through the animation.
    m_still = Appearance::shared().reducedMotion();
    const int length = m_still ? stillDurationMs : durationMs;
    // The clock runs linearly; the easing is applied in stateAt().
    m_clock.setStartValue(0.0);
    m_clock.setEndValue(double(length));
    m_clock.setDuration(length);
    m_clock.start();
}

void ErasingText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor ink = m_color.on(this);
    const QFontMetricsF metrics(m_font);
    const QPointF baseline(0, (height() - metrics.height()) / 2 + metrics.ascent());
    const QString shown = metrics.elidedText(m_text, Qt::ElideRight, width());
    p.setFont(m_font);
    p.setPen(ink);
    p.drawText(baseline, shown);
    const State state = stateAt(m_elapsed, m_still);
    const double textWidth = std::min<double>(width(), metrics.horizontalAdvance(shown));
    // At a width of 0.25, a 200-pixel text shows its strike over the first 50 pixels.
    p.setClipRect(QRectF(0, 0, textWidth * state.width, height()));
    p.setOpacity(state.opacity);
    QFont struck = m_font;
    struck.setStrikeOut(true);
    p.setFont(struck);
    p.drawText(baseline, shown);
}

} // namespace nolvar

#include "moc_ErasingText.cpp"
