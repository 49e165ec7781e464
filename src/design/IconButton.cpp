/*
 * Draws a square icon-only button and gives assistive technologies a matching interface for it.
 * paintEvent() sets the press opacity on the painter and hands the hover progress to
 * IconFace::paint(), which works from its arguments alone and so can serve other widgets. The
 * first button built installs a factory that picks a plain or a toggle interface by whether the
 * button is checkable at that moment, which is why setToggle() has to replace an interface made
 * earlier.
 */
#include "design/IconButton.h"
#include "design/PlainTip.h"

#include "design/Appearance.h"
#include "design/ButtonAccessible.h"
#include "design/Icon.h"
#include "design/Shapes.h"

#include <QAccessibleWidget>
#include <QPainter>

#include <mutex>

namespace nolvar {

namespace {

// Mixes each channel, alpha included, in a straight line: 0.2 to 0.6 at t = 0.25 gives 0.3. Keep
// `t` within 0 to 1, since nothing clamps it.
QColor blend(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// A checkable icon button (a rating) reads as a button that says whether it is pressed, rather than as the
// check box Qt makes of a checkable button.
class ToggleAccessible : public ButtonAccessible {
public:
    explicit ToggleAccessible(QAbstractButton* button) : ButtonAccessible(button) {}

    QAccessible::State state() const override {
        QAccessible::State state = ButtonAccessible::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        // Pressed mirrors the checked state, not the mouse button, so a toggle that is on reads as
        // pressed while nobody touches it.
        state.pressed = button()->isChecked();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && button()->isEnabled())
            button()->click();
    }
};

// Null tells Qt that this factory does not serve the class, so it goes on looking. The name is
// compared as text and must follow any renaming of the class or namespace.
QAccessibleInterface* toggleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("nolvar::IconButton") || !object || !object->isWidgetType())
        return nullptr;
    auto* button = static_cast<QAbstractButton*>(object);
    if (button->isCheckable())
        return new ToggleAccessible(button);
    return new ButtonAccessible(button);
}

} // namespace

void IconFace::paint(QPainter& painter, const QRectF& rect, const Lucide& icon, ControlSize size, bool active,
                     ButtonVariant variant, bool enabled, double hover, bool dark) {
    // A disabled button ignores hover progress, even one still easing out.
    const double h = enabled ? hover : 0.0;
    const bool primary = variant == ButtonVariant::primary;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplies the opacity already set, so the press opacity from paintEvent() and the 0.4 of a
    // disabled button combine.
    painter.setOpacity(painter.opacity() * (enabled ? 1.0 : 0.4));
    const double side = IconFace::side(size);
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    QColor background;
    QColor foreground;
    if (primary) {
        background = blend(Palette::brand.resolve(dark), Palette::brandHover.resolve(dark), h);
        foreground = Palette::onBrand.resolve(dark);
    } else {
        // Active counts as full hover. At rest the fill is fully transparent; at hover 0.5 it has
        // half its own alpha and the icon colour is midway between muted and normal text. The
        // primary branch does not look at `active`.
        const double shown = active ? 1.0 : h;
        background = Palette::fill.resolve(dark);
        background.setAlphaF(float(background.alphaF() * shown));
        foreground = blend(Palette::textMuted.resolve(dark), Palette::text.resolve(dark), shown);
    }
    painter.fillPath(roundedPath(square), background);
    const double iconSide = IconFace::iconSize(size);
    paintIcon(
        painter, icon,
        QRectF(square.center().x() - iconSide / 2, square.center().y() - iconSide / 2, iconSide, iconSide),
        iconWeight, foreground);
    painter.restore();
}

IconButton::IconButton(const Lucide& icon, const QString& label, ControlSize size, bool active,
                       ButtonVariant variant, QWidget* parent)
    : QAbstractButton(parent), m_icon(&icon), m_size(size), m_active(active), m_variant(variant),
      m_hover(this), m_press(this) {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(toggleFactory); });
    setLabel(label);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

void IconButton::setIcon(const Lucide& icon) {
    m_icon = &icon;
    update();
}

// The accessible name is compared too, so a name changed from outside is put back even when
// m_label already matches.
void IconButton::setLabel(const QString& label) {
    // The same label again tells readers nothing: Qt would say the name and the description changed.
    if (label == m_label && accessibleName() == label)
        return;
    m_label = label;
    setToolTip(plainTip(label));
    setAccessibleName(label);
}

void IconButton::setActive(bool active) {
    m_active = active;
    update();
}

void IconButton::setToggle(bool on) {
    // Read before setChecked() below, so that only a real change is announced.
    const bool was = isChecked();
    if (!isCheckable()) {
        // Must come before the query, which makes an interface when there is none: that one is
        // then already a toggle's and stays. It must also precede setChecked(), which Qt ignores
        // on a button that is not checkable.
        setCheckable(true);
        // Made as a plain button before: its interface gives way to the toggle's.
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this);
            made && !dynamic_cast<ToggleAccessible*>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    setChecked(on);
    setActive(on);
    if (was != on && QAccessible::isActive()) {
        QAccessible::State changed;
        // The flag names which state changed, not its new value, so it is set when the toggle goes
        // off as well.
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

QSize IconButton::sizeHint() const {
    const int side = IconFace::side(m_size);
    return {side, side};
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(m_press.opacity());
    IconFace::paint(p, QRectF(rect()), *m_icon, m_size, m_active, m_variant, isEnabled(), m_hover.value(),
                    Appearance::isDark(this));
}

void IconButton::enterEvent(QEnterEvent* event) {
    m_hover.setTarget(isEnabled() ? 1.0 : 0.0);
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
    m_hover.setTarget(0.0);
    QAbstractButton::leaveEvent(event);
}

void IconButton::hideEvent(QHideEvent* event) {
    // Drops the hover as the button hides, so it does not come back lit from a pointer that has
    // since moved away.
    m_hover.setTarget(0.0, false);
    QAbstractButton::hideEvent(event);
}

} // namespace nolvar

#include "moc_IconButton.cpp"
