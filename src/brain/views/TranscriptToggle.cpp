/*
 * Draws a button made of a chevron and a text that both depend on one shown state. The owner sets
 * that state through setShown; a click by itself changes neither text nor angle here. The
 * chevron's angle is kept apart from the state, so that an animation can move it while painting
 * just reads it.
 */
#include "brain/views/TranscriptToggle.h"

#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Palette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace nolvar {

namespace {

constexpr double iconSide = 16;
constexpr double spacing = 6;

QFont toggleFont() {
    return systemFont(13);
}

} // namespace

TranscriptToggle::TranscriptToggle(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setText(QStringLiteral("Show the transcript"));
    setAccessibleName(text());
    m_turn.setDuration(turnMs);
    m_turn.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toDouble();
        update();
    });
    // QWidget::update has several overloads; qOverload<> picks the one without arguments.
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

void TranscriptToggle::setShown(bool shown, bool animated) {
    // Compared before m_shown is overwritten, since a repeated call must not start a turn.
    const bool changed = shown != m_shown;
    m_shown = shown;
    setText(shown ? QStringLiteral("Hide") : QStringLiteral("Show the transcript"));
    setAccessibleName(text());
    const double target = shown ? 180 : 0;
    m_turn.stop();
    if (changed && animated && !Appearance::shared().reducedMotion()) {
        // The turn starts from the angle on screen: hiding while the chevron stands at 120 degrees
        // runs from 120 back to 0, without a jump to 180.
        m_turn.setStartValue(m_angle);
        m_turn.setEndValue(target);
        m_turn.start();
    } else {
        m_angle = target;
    }
    // The two texts differ in width, so the layout has to ask for sizeHint again.
    updateGeometry();
    update();
}

QSize TranscriptToggle::sizeHint() const {
    const QFontMetricsF metrics(toggleFont());
    const double width = iconSide + spacing + metrics.horizontalAdvance(text());
    return QSize(int(std::ceil(width)), int(std::ceil(std::max(iconSide, metrics.height()))));
}

void TranscriptToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The plain press style: the label dims while held down.
    painter.setOpacity(isDown() ? 0.7 : 1.0);
    const QColor colour = Palette::brandText.on(this);
    const QRectF icon(0, (height() - iconSide) / 2, iconSide, iconSide);
    painter.save();
    // Rotation works about the painter's origin, so the icon's centre is moved there and back. The
    // save and restore around it keep the text level.
    painter.translate(icon.center());
    painter.rotate(m_angle);
    painter.translate(-icon.center());
    paintIcon(painter, Lucide::named(u"chevron-down"), icon, 1.75, colour);
    painter.restore();
    painter.setFont(toggleFont());
    painter.setPen(colour);
    painter.drawText(QRectF(iconSide + spacing, 0, width() - iconSide - spacing, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace nolvar
