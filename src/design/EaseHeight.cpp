/*
 * Animates a widget's height by fixing it anew at each step, then lifts the limits so the layout
 * decides again. The running animation is a named direct child of the widget, and that name is the
 * only record of it: a new ease finds it to take over, and isEasingHeight() finds it to answer.
 */
#include "design/EaseHeight.h"

#include "design/Ease.h"

#include <QLayout>
#include <QVariantAnimation>
#include <QWidget>

namespace nolvar {

namespace {

const char* const easeName = "nolvarHeightEase";

int naturalHeight(QWidget* widget) {
    QLayout* layout = widget->layout();
    if (!layout)
        return widget->sizeHint().height();
    // Brings the layout up to date first, so that what was just shown or hidden counts in the
    // height.
    layout->activate();
    // The layout's own answer, not the widget's: the widget may still be held at the old height.
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(widget->width())
                                       : layout->totalSizeHint().height();
}

} // namespace

void easeHeight(QWidget* widget, int from) {
    if (auto* running = widget->findChild<QVariantAnimation*>(easeName, Qt::FindDirectChildrenOnly)) {
        // An ease from 100 to 200 caught at 140 makes the new one start at 140, whatever the
        // caller passed. The value is read before the old animation is deleted.
        if (running->state() == QAbstractAnimation::Running)
            from = running->currentValue().toInt();
        delete running;
    }
    const int to = naturalHeight(widget);
    // Nothing to animate, but the deleted ease may have left the widget fixed at a passing height,
    // so the limits are lifted here too.
    if (from == to) {
        widget->setMinimumHeight(0);
        widget->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // Holds the old height at once, before the layout can show the new one.
    widget->setFixedHeight(from);
    auto* ease = new QVariantAnimation(widget);
    ease->setObjectName(easeName);
    setEase(*ease, quickEase());
    ease->setStartValue(from);
    ease->setEndValue(to);
    QObject::connect(ease, &QVariantAnimation::valueChanged, widget,
                     [widget](const QVariant& height) { widget->setFixedHeight(height.toInt()); });
    QObject::connect(ease, &QVariantAnimation::finished, widget, [widget] {
        // A fixed height is a minimum and a maximum together, so both are reset; limits the widget
        // had before the ease do not come back.
        widget->setMinimumHeight(0);
        widget->setMaximumHeight(QWIDGETSIZE_MAX);
    });
    ease->start(QAbstractAnimation::DeleteWhenStopped);
}

bool isEasingHeight(const QWidget* widget) {
    const auto* ease = widget->findChild<QVariantAnimation*>(easeName, Qt::FindDirectChildrenOnly);
    return ease && ease->state() == QAbstractAnimation::Running;
}

} // namespace nolvar
