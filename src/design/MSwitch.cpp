/*
 * Draws an on-off switch and describes it to assistive technologies. The state itself is
 * QAbstractButton's checked flag; m_knob follows it as a value between 0 (off) and 1 (on), and
 * paintEvent() takes both the knob's place and the track's colour from that value. Two overrides
 * retarget the knob, one for setChecked() and one for a click. SwitchAccessible keeps no copy of
 * the state but asks the button at each query.
 */
#include "design/MSwitch.h"

#include "design/Appearance.h"
#include "design/Palette.h"
#include "design/PressBusy.h"
#include "design/ShadowToken.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <mutex>

namespace nolvar {

namespace {

// The track is a capsule 24 points high; the knob a circle 20 points across.
constexpr double switchTrackRadius = 12;
constexpr double switchKnobRadius = 10;

// Assistive technologies read a switch as a toggle whose value is "On" or "Off".
class SwitchAccessible : public QAccessibleWidget {
public:
    explicit SwitchAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::CheckBox) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        s.busy = PressBusy::isBusy(widget());
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return button()->isChecked() ? QStringLiteral("On") : QStringLiteral("Off");
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {toggleAction()}; }
    // Goes through click(), so the toggle takes the same nextCheckState() path and sends the same
    // signals as a press.
    void doAction(const QString& name) override {
        if (name == toggleAction() && button()->isEnabled())
            button()->click();
    }

private:
    // The cast relies on switchFactory() making this object for an MSwitch and nothing else.
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// Qt passes the meta-object's class name, namespace included. Null tells it that this factory does
// not serve the object.
QAccessibleInterface* switchFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("nolvar::MSwitch") && object && object->isWidgetType())
        return new SwitchAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

MSwitch::MSwitch(const QString& label, bool on, QWidget* parent)
    : QAbstractButton(parent), m_knob(this), m_press(this) {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(switchFactory); });
    setCheckable(true);
    setChecked(on);
    // Comes after setChecked(), which already reached checkStateSet() and its one-argument
    // setTarget(), so this call has the last word on how the knob starts.
    m_knob.setTarget(on ? 1.0 : 0.0, false);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(40, 24);
}

void MSwitch::checkStateSet() {
    m_knob.setTarget(isChecked() ? 1.0 : 0.0);
    QAbstractButton::checkStateSet();
}

// Qt holds back checkStateSet() while a click is handled, so the knob is retargeted here, once the
// base class has flipped the state.
void MSwitch::nextCheckState() {
    QAbstractButton::nextCheckState();
    m_knob.setTarget(isChecked() ? 1.0 : 0.0);
}

void MSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity((isEnabled() ? 1.0 : 0.5) * m_press.opacity());
    const bool dark = Appearance::isDark(this);
    const double t = m_knob.value();
    const QColor off = Palette::line.resolve(dark);
    const QColor on = Palette::brand.resolve(dark);
    const QColor track = QColor::fromRgbF(float(off.redF() + (on.redF() - off.redF()) * t),
                                          float(off.greenF() + (on.greenF() - off.greenF()) * t),
                                          float(off.blueF() + (on.blueF() - off.blueF()) * t));
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(0, 0, 40, 24), switchTrackRadius, switchTrackRadius);
    p.fillPath(capsule, track);
    // The left edge runs from 2 at t = 0 to 18 at t = 1, where the right edge is 38: a margin of 2
    // at both ends of the track.
    const QRectF knob(2 + 16 * t, 2, 20, 20);
    paintShadow(p, knob, switchKnobRadius, ShadowToken::sm, dark);
    QPainterPath circle;
    circle.addEllipse(knob);
    p.fillPath(circle, Palette::surface.resolve(dark));
}

} // namespace nolvar

#include "moc_MSwitch.cpp"
