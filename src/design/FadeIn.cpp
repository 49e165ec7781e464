/*
 * Fades a widget in through an opacity effect on the live widget, and out through a snapshot that
 * takes its place while the widget itself is already hidden. Both animations belong to the widget
 * they act on, so they end with it.
 */
#include "design/FadeIn.h"

#include "design/Appearance.h"
#include "design/Ease.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <utility>

namespace nolvar {

void fadeIn(QWidget* widget) {
    fadeIn(widget, quickEase());
}

void fadeIn(QWidget* widget, const Ease& ease) {
    // With reduced motion it is there at once, and a fade under way ends.
    if (Appearance::shared().reducedMotion()) {
        // An effect of another kind is left in place.
        if (qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect()))
            widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect;
    effect->setOpacity(0);
    // The widget takes ownership of the effect and deletes the one it had.
    widget->setGraphicsEffect(effect);
    auto* fade = new QVariantAnimation(widget);
    setUnitEase(*fade, ease);
    // The effect is the receiver, so once it is deleted the older fade no longer reaches it.
    QObject::connect(fade, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant& value) { effect->setOpacity(value.toDouble()); });
    // A newer fade replaces the effect (deleting this one); only a fade whose effect remains removes it.
    QObject::connect(fade, &QVariantAnimation::finished, widget, [widget, effect = QPointer(effect)] {
        if (effect)
            widget->setGraphicsEffect(nullptr);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

namespace {

// The last picture of a widget that has gone, fading out; it takes no clicks.
class FadingPicture : public QWidget {
public:
    FadingPicture(QPixmap picture, QWidget* parent) : QWidget(parent), m_picture(std::move(picture)) {
        setObjectName(QStringLiteral("fadingOut"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    void setOpacity(double opacity) {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    double m_opacity = 1;
};

} // namespace

void fadeOut(QWidget* widget) {
    QWidget* parent = widget->parentWidget();
    // Without a parent there is nowhere to put the picture, and a hidden or empty widget has
    // nothing to show.
    if (!parent || !widget->isVisible() || widget->size().isEmpty() || Appearance::shared().reducedMotion()) {
        widget->hide();
        return;
    }
    const qreal ratio = widget->devicePixelRatioF();
    // Sized in device pixels to stay sharp: a 100 by 40 widget at a ratio of 2 gets 200 by 80,
    // still drawn as 100 by 40.
    QPixmap picture(widget->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, and parts the widget does not paint must let the parent
    // show through.
    picture.fill(Qt::transparent);
    // Must come before the widget is hidden. The flags leave out the window background, which
    // would otherwise fill the picture.
    widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    auto* fading = new FadingPicture(std::move(picture), parent);
    // Picture and widget share a parent, so the geometry carries over unchanged.
    fading->setGeometry(widget->geometry());
    widget->hide();
    fading->show();
    fading->raise();
    auto* fade = new QVariantAnimation(fading);
    setUnitEase(*fade, quickEase());
    // Turns the direction round; it must follow setUnitEase(), which sets 0 to 1.
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    QObject::connect(fade, &QVariantAnimation::valueChanged, fading,
                     [fading](const QVariant& value) { fading->setOpacity(value.toDouble()); });
    // The animation is the picture's child and goes with it.
    QObject::connect(fade, &QVariantAnimation::finished, fading, &QObject::deleteLater);
    fade->start();
}

} // namespace nolvar
