#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

class QGraphicsOpacityEffect;
class QWidget;

namespace nolvar {

// Shows `target` only while the pointer is over `area` or the keyboard focus is in `target`, or always once
// asked to: it fades in and out with the quick ease-out and keeps its place in the layout while transparent
// (a message's actions row).
class HoverFade : public QObject {
public:
    HoverFade(QWidget* area, QWidget* target);

    void setAlways(bool always);
    // How opaque the target is drawn now, from 0 to 1.
    double opacity() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync(bool animate);
    void apply(double opacity);

    QPointer<QWidget> m_target;
    QPointer<QGraphicsOpacityEffect> m_effect;
    QVariantAnimation m_fade;
    bool m_always = false;
    bool m_hover = false;
    bool m_focus = false;
};

} // namespace nolvar
