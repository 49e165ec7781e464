/*
 * Fades a widget in and moves it up into place through a temporary graphics effect. Attaching the
 * rise installs the effect at opacity 0 and an event filter; the widget's Show event then starts
 * the animation, whose values drive the effect, and its end removes the effect. A replay builds a
 * new one.
 */
#include "design/Rise.h"

#include "design/Appearance.h"
#include "design/Ease.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace nolvar {

void RiseEffect::setState(double opacity, double offset, double shift) {
    m_opacity = opacity;
    m_offset = offset;
    m_shift = shift;
    // The bounding rect depends on the shift and the offset, so Qt has to be told before the
    // repaint.
    updateBoundingRect();
    update();
}

QRectF RiseEffect::boundingRectFor(const QRectF& rect) const {
    return rect.adjusted(0, 0, m_shift, m_offset);
}

void RiseEffect::draw(QPainter* painter) {
    QPoint origin;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin);
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->drawPixmap(origin + QPointF(m_shift, m_offset), pixmap);
    painter->restore();
}

Rise* Rise::apply(QWidget* widget) {
    // Direct children only: a rise attached to a widget nested inside this one belongs to that
    // widget.
    if (auto* existing = widget->findChild<Rise*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new Rise(widget, false);
}

Rise* Rise::applyEachShow(QWidget* widget) {
    if (auto* existing = widget->findChild<Rise*>(QString(), Qt::FindDirectChildrenOnly)) {
        existing->m_eachShow = true;
        return existing;
    }
    return new Rise(widget, true);
}

Rise::Rise(QWidget* widget, bool eachShow) : QObject(widget), m_widget(widget), m_eachShow(eachShow) {
    const Ease& ease = standardEase();
    setUnitEase(m_animation, ease);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (m_effect) {
            const double progress = v.toDouble();
            // At progress 0.25 the opacity is 0.25 and the widget sits 8 × 0.75 = 6 points low.
            m_effect->setState(progress, m_reduced ? 0.0 : distance * (1 - progress));
        }
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        // The effect renders through a pixmap; drop it once in place.
        m_widget->setGraphicsEffect(nullptr);
        // Taking the effect off the widget deletes it, so the pointer must be cleared with it.
        m_effect = nullptr;
    });
    // Hidden until shown, so that the first frame is already faded.
    m_effect = new RiseEffect;
    m_effect->setState(0, distance);
    widget->setGraphicsEffect(m_effect);
    widget->installEventFilter(this);
    if (widget->isVisible())
        play();
}

bool Rise::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_widget && event->type() == QEvent::Show && (!m_shown || m_eachShow))
        play();
    return false;
}

void Rise::play() {
    m_shown = true;
    // Read at each play, so a changed setting counts from the next one on.
    m_reduced = Appearance::shared().reducedMotion();
    if (!m_effect) {
        m_effect = new RiseEffect;
        m_widget->setGraphicsEffect(m_effect);
    }
    m_effect->setState(0, m_reduced ? 0.0 : distance);
    m_animation.stop();
    m_animation.start();
}

} // namespace nolvar

#include "moc_Rise.cpp"
