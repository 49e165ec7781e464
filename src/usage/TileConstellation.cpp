/*
 * Paints a cloud of dots clipped to a rounded tile, with one animation serving as its opacity both
 * ways. Showing the widget builds the model, restarts its time and starts the frame clock; hiding
 * stops the clock. leave() is final: it turns the fade towards zero, and the end of that fade
 * deletes the widget.
 */
#include "usage/TileConstellation.h"

#include "usage/Motion.h"

#include <QPainter>
#include <QPainterPath>

namespace nolvar::usage {

TileConstellation::TileConstellation(int count, QWidget* parent)
    : QWidget(parent), m_count(std::max(count, 0)), m_clock(this) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_began.start();
    setUnitEase(m_fade, quickEase());
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(0.0);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        // The fade-in finishes here too, so only a departing widget may be deleted.
        if (m_leaving)
            deleteLater();
    });
}

void TileConstellation::leave() {
    if (m_leaving)
        return;
    m_leaving = true;
    // Read before the animation is changed, so leaving in mid-fade at 0.6 goes down from 0.6
    // instead of jumping to full.
    const double from = opacity();
    m_fade.stop();
    m_fade.setStartValue(from);
    m_fade.setEndValue(0.0);
    m_fade.start();
}

void TileConstellation::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model = std::make_unique<ConstellationModel>(m_count, ConstellationModel::RGB{255, 255, 255});
    m_began.restart();
    m_clock.follow();
    // Showing the widget again must not undo a departure.
    if (!m_leaving) {
        m_fade.stop();
        m_fade.setStartValue(0.0);
        m_fade.setEndValue(1.0);
        m_fade.start();
    }
}

void TileConstellation::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_clock.stop();
}

void TileConstellation::paintEvent(QPaintEvent*) {
    // The model exists only from the first show on.
    if (!m_model)
        return;
    QElapsedTimer spent;
    spent.start();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.setClipPath(clip);
    painter.setOpacity(opacity());
    const bool reduced = motionReduced();
    const double t = reduced ? 0.0 : double(m_began.nsecsElapsed()) / 1e9;
    m_model->draw(painter, reduced, width(), height(), t, 0);
    ++m_frames;
    m_drawNanos += spent.nsecsElapsed();
}

} // namespace nolvar::usage

#include "moc_TileConstellation.cpp"
