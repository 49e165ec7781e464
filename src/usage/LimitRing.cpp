/*
 * Draws the used share as an arc over a soft full ring, with its label in the middle. paintEvent()
 * multiplies the arc's end by drawn(), which is 0 until the first showing starts the sweep.
 * setPart() does not restart the sweep, so once it is over a new share appears at once.
 */
#include "usage/LimitRing.h"

#include "design/Appearance.h"
#include "design/Palette.h"
#include "design/RingArc.h"
#include "design/TabularDigits.h"
#include "usage/Motion.h"
#include "usage/model/ChartGeometry.h"

#include <QPainter>

namespace nolvar::usage {

LimitRing::LimitRing(double part, QWidget* parent) : QWidget(parent), m_part(part) {
    setFixedSize(72, 72);
    connect(&m_sweep, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setPart(part);
}

void LimitRing::setPart(double part) {
    m_part = part;
    setAccessibleName(QStringLiteral("Used: ") + limitLabel(part));
    update();
}

double LimitRing::drawn() const {
    if (!m_shown)
        return 0;
    return progressOf(m_sweep);
}

void LimitRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later showings keep the finished arc instead of sweeping again.
    if (m_shown)
        return;
    m_shown = true;
    runProgress(m_sweep, appearMs);
}

void LimitRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::isDark(this);
    const QPointF centre(36, 36);
    RingArc{centre, 30, 8, 0, 1, Palette::brandSoft.resolve(dark), Qt::FlatCap}.paint(painter);
    // With nothing used only the soft ring is drawn.
    if (limitFraction(m_part) > 0) {
        const Token* color = &Palette::series0;
        if (limitLevel(m_part) == LimitLevel::danger)
            color = &Palette::danger;
        else if (limitLevel(m_part) == LimitLevel::warning)
            color = &Palette::warning;
        // An end of 0.6 half-way through the sweep is drawn up to 0.6 * 0.5 = 0.3 of the ring.
        RingArc{centre, 30, 8, 0, limitEnd(m_part) * drawn(), color->resolve(dark), Qt::RoundCap}.paint(
            painter);
    }
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Palette::text.resolve(dark));
    drawTabular(painter, QRectF(rect()), Qt::AlignCenter, limitLabel(m_part));
}

} // namespace nolvar::usage

#include "moc_LimitRing.cpp"
