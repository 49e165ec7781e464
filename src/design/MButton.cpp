#include "design/MButton.h"

#include "design/Appearance.h"
#include "design/ButtonAccessible.h"
#include "design/KeysLanding.h"

#include <QEnterEvent>
#include <QPainter>
#include <QScopedValueRollback>

#include <mutex>
#include <utility>

namespace nolvar {

namespace {

QAccessibleInterface* buttonFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("nolvar::MButton") || !object || !object->isWidgetType())
        return nullptr;
    return new ButtonAccessible(static_cast<QAbstractButton*>(object));
}

} // namespace

MButton::MButton(const QString& title, const Lucide* icon, ButtonVariant variant, ControlSize size,
                 QWidget* parent)
    : QAbstractButton(parent), m_style{variant, size, false}, m_icon(icon), m_hover(this), m_press(this) {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(buttonFactory); });
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toDouble();
        update();
    });
}

void MButton::setIcon(const Lucide* icon) {
    m_icon = icon;
    updateGeometry();
    update();
}

void MButton::setVariant(ButtonVariant variant) {
    m_style.variant = variant;
    update();
}

void MButton::setTint(const std::optional<Token>& tint) {
    m_style.tint = tint;
    update();
}

void MButton::setControlSize(ControlSize size) {
    m_style.size = size;
    updateGeometry();
    update();
}

void MButton::setFull(bool full) {
    m_style.full = full;
    setSizePolicy(full ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

void MButton::setText(const QString& title) {
    const bool nameFollows = accessibleName() == text();
    QAbstractButton::setText(title);
    if (nameFollows)
        setAccessibleName(title);
}

void MButton::setLoading(bool loading) {
    if (loading == m_loading)
        return;
    // A disable through a plain widget pointer while it loaded changed nothing Qt reports: read the wish.
    if (!loading)
        m_wantsEnabled = !testAttribute(Qt::WA_ForceDisabled);
    m_loading = loading;
    if (loading) {
        setDown(false);
        m_hover.setTarget(0, false);
    }
    applyEnabled();
    updateSpinner();
    updateGeometry();
    update();
}

void MButton::setEnabled(bool enabled) {
    m_wantsEnabled = enabled;
    applyEnabled();
}

void MButton::applyEnabled() {
    const bool enable = m_wantsEnabled && !m_loading;
    // A disabled widget hands its focus to the next control, which may be a field whose editing holds
    // its page still, or Cancel, which the next Return would press: a loading button lets go of the focus
    // instead but keeps its claim on it, and takes it back once it is ready when the user has not moved it
    // meanwhile.
    if (!enable && m_loading && hasFocus()) {
        m_refocus = true;
        KeysLanding::claim(this, true);
        clearFocus();
    }
    {
        const QScopedValueRollback<bool> own(m_applying, true);
        QWidget::setEnabled(enable);
        // Qt's flag of an explicit disable keeps holding the owner's wish alone, also while loading disables
        // the button, so that the owner's later disable sets it even when the button is disabled already.
        setAttribute(Qt::WA_ForceDisabled, !m_wantsEnabled);
    }
    if (m_loading || !std::exchange(m_refocus, false))
        return;
    // Given back as the keys came (the ring shows when they came from the keyboard), while its claim holds: a
    // later press's claim ended it.
    if (enable && isVisible() && !window()->focusWidget() && KeysLanding::claims(this))
        setFocus(Qt::TabFocusReason);
    KeysLanding::claim(this, false);
}

void MButton::updateSpinner() {
    if (m_loading && isVisible())
        m_turn.start();
    else
        m_turn.stop();
}

FaceState MButton::faceState() const {
    FaceState state;
    state.enabled = isEnabled();
    state.hover = state.enabled ? m_hover.value() : 0.0;
    state.press = state.enabled ? m_press.pressProgress() : 0.0;
    if (m_loading)
        state.spinnerAngle = m_angle;
    return state;
}

QSize MButton::sizeHint() const {
    return m_style.sizeFor(text(), m_icon || m_loading);
}

QSize MButton::minimumSizeHint() const {
    const ControlMetrics m = controlMetrics(m_style.size);
    return {2 * m.padding, m.height};
}

void MButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_style.paint(p, QRectF(rect()), faceState(), text(), m_icon, Appearance::isDark(this));
}

void MButton::enterEvent(QEnterEvent* event) {
    m_hover.setTarget(isEnabled() ? 1.0 : 0.0);
    QAbstractButton::enterEvent(event);
}

void MButton::leaveEvent(QEvent* event) {
    m_hover.setTarget(0.0);
    QAbstractButton::leaveEvent(event);
}

void MButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // QWidget::setEnabled called through a base pointer or a slot: the wish counts all the same, and a
        // loading state still wins over it.
        if (!m_applying && !m_loading) {
            m_wantsEnabled = !testAttribute(Qt::WA_ForceDisabled);
        } else if (!m_applying && isEnabled()) {
            m_wantsEnabled = true;
            applyEnabled();
        }
        update();
    }
    QAbstractButton::changeEvent(event);
}

void MButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    updateSpinner();
}

void MButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    m_hover.setTarget(0.0, false); // hover starts false each time the button comes on screen
    m_turn.stop();
    // Gone from the screen, it can take no keys back: they land in its place. A window minimized hides it
    // for a while only: its claim holds.
    if (!event->spontaneous() && std::exchange(m_refocus, false))
        KeysLanding::claim(this, false);
}

} // namespace nolvar

#include "moc_MButton.cpp"
