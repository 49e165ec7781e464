/*
 * Paints a sidebar row by hand and reports it to assistive technologies as a selectable button.
 * Setters store a value and ask for a repaint; paintEvent reads those values together with two
 * eased progresses, one for hover and one for the press. The size hint and the painting use the
 * same fonts and the same margins (10 at the edges and between parts, 18 for the icon), so a
 * change to one has to be made in the other.
 */
#include "design/RailRow.h"

#include "design/ChoiceAccessible.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Palette.h"
#include "design/Shapes.h"
#include "design/TabularDigits.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <mutex>

namespace nolvar {

namespace {

// Blends channel by channel, alpha included: t = 0 gives `a`, t = 1 gives `b`.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The font of the trailing text (a shortcut, a running time), drawn with digits of fixed width so that a
// running time keeps its place.
QFont trailingFont(bool accent) {
    return systemFont(11, accent ? QFont::DemiBold : QFont::Normal);
}

// A row reads as a button that is selected while it stands for the current place.
class RailRowAccessible : public ChoiceAccessible {
public:
    explicit RailRowAccessible(RailRow* row) : ChoiceAccessible(row, QAccessible::Button) {}

protected:
    bool isSelected() const override { return static_cast<RailRow*>(widget())->isActive(); }
};

// Qt asks the installed factories in turn, so null for any other class leaves that object to the
// next one. The name is compared as text and must follow a rename of the class or its namespace.
QAccessibleInterface* railRowFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("nolvar::RailRow") && object && object->isWidgetType())
        return new RailRowAccessible(static_cast<RailRow*>(object));
    return nullptr;
}

} // namespace

RailRow::RailRow(const QString& label, const Lucide& icon, bool active, std::optional<QString> trailing,
                 bool accent, QWidget* parent)
    : QAbstractButton(parent), m_icon(&icon), m_active(active), m_trailing(std::move(trailing)),
      m_accent(accent), m_hover(this), m_press(this) {
    // Factories are installed for the whole process, so the first row does it for all later ones.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(railRowFactory); });
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the row, but a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height);
    setCheckable(false);
}

void RailRow::setLabel(const QString& label) {
    // The same label again tells readers nothing: Qt would say the name changed.
    if (label == text() && label == accessibleName())
        return;
    setText(label);
    setAccessibleName(label);
    update();
}

void RailRow::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    // The selected state for assistive technologies: the row reports it, and says it changed. The desktop's
    // bridge passes on a change of selection as the row's new selected state; a state change it drops.
    QAccessibleEvent event(this, QAccessible::Selection);
    QAccessible::updateAccessibility(&event);
    update();
}

void RailRow::setTrailing(std::optional<QString> trailing) {
    m_trailing = std::move(trailing);
    update();
}

void RailRow::setAccent(bool accent) {
    m_accent = accent;
    update();
}

// A label 60 wide gives 10 + 18 + 10 + 60 + 10 = 108; a trailing text measuring 24.2 is rounded up
// to 25 and adds 10 + 25, which makes 143.
QSize RailRow::sizeHint() const {
    const QFontMetrics metrics(systemFont(13, m_active ? QFont::DemiBold : QFont::Normal));
    int width = 10 + 18 + 10 + metrics.horizontalAdvance(text()) + 10;
    if (m_trailing)
        width += 10 + int(std::ceil(tabularAdvance(QFontMetricsF(trailingFont(m_accent)), *m_trailing)));
    return {width, height};
}

// Room for the icon and its margins only (38 wide): the label is elided as the row narrows, down
// to nothing.
QSize RailRow::minimumSizeHint() const {
    return {10 + 18 + 10, height};
}

void RailRow::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    m_hover.setTarget(1);
    QAbstractButton::enterEvent(event);
}

void RailRow::leaveEvent(QEvent* event) {
    m_hovered = false;
    m_hover.setTarget(0);
    QAbstractButton::leaveEvent(event);
}

bool RailRow::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void RailRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double hover = m_hover.value();
    const QRectF bounds = rect();
    if (m_active) {
        painter.fillPath(roundedPath(bounds), Palette::railActive.on(this));
    } else if (hover > 0) {
        QColor fill = Palette::railHover.on(this);
        // The token's own alpha is scaled by the progress, so a translucent hover colour fades in
        // from nothing and never gets stronger than its full value.
        fill.setAlphaF(float(fill.alphaF() * hover));
        painter.fillPath(roundedPath(bounds), fill);
    }
    // Set after the background is filled, so a press dims the icon and the texts but not the
    // highlight.
    painter.setOpacity(m_press.opacity());
    const QColor foreground =
        m_active ? Palette::text.on(this) : mix(Palette::textMuted.on(this), Palette::text.on(this), hover);
    const QColor iconColor = m_accent ? Palette::brandText.on(this) : foreground;

    double x = 10;
    const double mid = bounds.height() / 2;
    paintIcon(painter, *m_icon, QRectF(x, mid - 9, 18, 18), iconWeight, iconColor);
    x += 18 + 10;

    // The trailing text is placed first, from the right edge inwards, and the label gets what is
    // left. In a row 200 wide with a trailing text of 25, `right` goes from 190 to 155; with `x`
    // at 38 the label has 117.
    double right = bounds.width() - 10;
    if (m_trailing) {
        const QFont font = trailingFont(m_accent);
        const double width = std::ceil(tabularAdvance(QFontMetricsF(font), *m_trailing));
        painter.setFont(font);
        painter.setPen(m_accent ? Palette::brandText.on(this) : Palette::textFaint.on(this));
        drawTabular(painter, QRectF(right - width, 0, width, bounds.height()),
                    Qt::AlignVCenter | Qt::AlignRight, *m_trailing);
        right -= width + 10;
    }
    const QFont font = systemFont(13, m_active ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(foreground);
    // Clamped at 0, since in a very narrow row `right` can fall to the left of `x`.
    const QString shown =
        QFontMetrics(font).elidedText(text(), Qt::ElideRight, int(std::max(0.0, right - x)));
    painter.drawText(QRectF(x, 0, std::max(0.0, right - x), bounds.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, shown);
}

} // namespace nolvar

#include "moc_RailRow.cpp"
