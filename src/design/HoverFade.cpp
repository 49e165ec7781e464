#include "design/HoverFade.h"

#include "design/Ease.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace nolvar {

HoverFade::HoverFade(QWidget* area, QWidget* target)
    : QObject(area), m_target(target), m_effect(new QGraphicsOpacityEffect(target)) {
    target->setGraphicsEffect(m_effect);
    m_hover = area->underMouse();
    setEase(m_fade, quickEase());
    connect(&m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { apply(value.toDouble()); });
    area->installEventFilter(this);
    // A focus ring on a control nobody can see would float on nothing.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const bool focus = now && m_target && m_target->isAncestorOf(now);
        if (focus != m_focus) {
            m_focus = focus;
            sync(true);
        }
    });
    sync(false);
}

void HoverFade::setAlways(bool always) {
    if (always == m_always)
        return;
    m_always = always;
    sync(false);
}

double HoverFade::opacity() const {
    return m_effect && m_effect->isEnabled() ? m_effect->opacity() : 1.0;
}

bool HoverFade::eventFilter(QObject* watched, QEvent* event) {
    const bool enter = event->type() == QEvent::Enter;
    const bool leave = event->type() == QEvent::Leave;
    if ((enter || leave) && enter != m_hover) {
        m_hover = enter;
        sync(true);
    }
    return QObject::eventFilter(watched, event);
}

void HoverFade::sync(bool animate) {
    const double goal = m_always || m_hover || m_focus ? 1.0 : 0.0;
    m_fade.stop();
    if (!animate) {
        apply(goal);
        return;
    }
    m_fade.setStartValue(opacity());
    m_fade.setEndValue(goal);
    m_fade.start();
}

void HoverFade::apply(double opacity) {
    // The target's effect goes with it, before its children: one losing the keys then changes nothing.
    if (!m_effect)
        return;
    // A fully drawn row goes without the effect, which would draw it through a picture of its own.
    m_effect->setOpacity(opacity);
    m_effect->setEnabled(opacity < 1.0);
    if (m_target)
        m_target->update();
}

} // namespace nolvar
