/*
 * Paints two small terminal decorations, a blinking block cursor and a glass bead. The cursor
 * keeps no on/off state: its timer only asks for repaints, and paintEvent() works out from the
 * clock whether the block shows. follow() starts or stops that timer from visibility and the
 * reduced motion setting. The bead is static, drawn in layers from shadow to shine.
 */
#include "integrations/TermCursor.h"

#include "design/Appearance.h"
#include "design/ColorMix.h"
#include "design/Decorative.h"
#include "design/Palette.h"

#include <QBrush>
#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <tuple>

#include <cmath>

namespace nolvar {

namespace {

// 1 January 2001, 00:00 UTC, from which the blink's phase is counted.
constexpr qint64 referenceMs = 978307200000;
// The length of one phase, lit or dark, so a full blink takes 1100 ms. The timer uses the same
// interval.
constexpr qint64 periodMs = 550;

} // namespace

TermCursor::TermCursor(QWidget* parent) : QWidget(parent) {
    setFixedSize(9, 18);
    // Only decoration: the command button around it carries the name.
    setDecorative(this);
    m_tick.setInterval(int(periodMs));
    connect(&m_tick, &QTimer::timeout, this, [this] { update(); });
    connect(&Appearance::shared(), &Appearance::reducedMotionChanged, this, &TermCursor::follow);
}

bool TermCursor::litAt(qint64 msSinceEpoch, bool still) {
    if (still)
        return true;
    // 600 ms after the reference gives 600 / 550 = 1.09, floored to 1, which is odd and dark. One
    // millisecond before the reference gives -1, also dark; plain integer division would give 0
    // there and show the block for two phases in a row.
    const qint64 n = qint64(std::floor(double(msSinceEpoch - referenceMs) / double(periodMs)));
    return n % 2 == 0;
}

bool TermCursor::lit() const {
    return litAt(QDateTime::currentMSecsSinceEpoch(), Appearance::shared().reducedMotion());
}

void TermCursor::follow() {
    if (isVisible() && !Appearance::shared().reducedMotion()) {
        if (!m_tick.isActive())
            m_tick.start();
    } else {
        m_tick.stop();
    }
    // Repaints even when the timer stops, so a block caught in its dark phase appears as soon as
    // reduced motion is turned on.
    update();
}

void TermCursor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
}

void TermCursor::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_tick.stop();
}

void TermCursor::paintEvent(QPaintEvent*) {
    if (!lit())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Palette::textFaint.on(this));
}

// Only a reference to the token is kept, so the token must outlive the bead.
GlassBead::GlassBead(const Token& color, QWidget* parent) : QWidget(parent), m_color(color) {
    setFixedSize(18, 20);
    setDecorative(this);
}

void GlassBead::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor c = m_color.on(this);
    // The 14 by 14 bead leaves 2 free at the left, right and top and 4 below. The larger shadow
    // needs that room: it ends at 16 + 2 + 1.5 = 19.5 of the 20 high widget.
    const QRectF bead(2, 2, 14, 14);
    // Two soft shadows under the bead: a dark one, then one of its own colour.
    for (const auto& [colour, radius, dy] :
         {std::tuple{QColor(0, 0, 0, int(0.22 * 255)), 0.75, 1.0},
          std::tuple{QColor(c.red(), c.green(), c.blue(), int(0.35 * 255)), 2.0, 1.5}}) {
        QRadialGradient glow(bead.center() + QPointF(0, dy), 7 + radius);
        // The colour is full up to the bead's own radius and fades out over the rest. For the
        // second shadow that is 7 / 9, so the fade takes the outer 22 percent.
        glow.setColorAt(7.0 / (7 + radius), colour);
        QColor clear = colour;
        clear.setAlpha(0);
        glow.setColorAt(1.0, clear);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(bead.adjusted(-radius, -radius + dy, radius, radius + dy));
    }
    QLinearGradient body(bead.topLeft(), bead.bottomLeft());
    const QColor white(255, 255, 255);
    body.setColorAt(0, mixPerceptual(c, white, 0.18));
    body.setColorAt(0.5, mixPerceptual(c, white, 0.34));
    body.setColorAt(1, mixPerceptual(c, white, 0.52));
    painter.setBrush(body);
    painter.drawEllipse(bead);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(mixPerceptual(c, QColor(0, 0, 0), 0.22), 0.75));
    // The inset is half the 0.75 pen width, which keeps the stroke inside the bead's edge.
    painter.drawEllipse(bead.adjusted(0.375, 0.375, -0.375, -0.375));
    const QRectF shine(bead.center().x() - 3.9, bead.top() + 1.3, 7.8, 4.8);
    QLinearGradient gloss(shine.topLeft(), shine.bottomLeft());
    gloss.setColorAt(0, QColor(255, 255, 255, 128));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gloss);
    painter.drawEllipse(shine);
}

} // namespace nolvar

#include "moc_TermCursor.cpp"
