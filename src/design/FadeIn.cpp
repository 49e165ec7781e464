#include "design/FadeIn.h"

#include "design/Ease.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace nolvar {

void fadeIn(QWidget* widget) {
    auto* effect = new QGraphicsOpacityEffect;
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    const Ease& ease = quickEase();
    auto* fade = new QVariantAnimation(widget);
    setUnitEase(*fade, ease);
    QObject::connect(fade, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant& value) { effect->setOpacity(value.toDouble()); });
    // A newer fade replaces the effect (deleting this one); only a fade whose effect remains removes it.
    QObject::connect(fade, &QVariantAnimation::finished, widget, [widget, effect = QPointer(effect)] {
        if (effect)
            widget->setGraphicsEffect(nullptr);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace nolvar
