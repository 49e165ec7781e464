/*
 * Turns one toast item into a painted pill with an optional real button on it. A single presence
 * value, 0 to 1, drives the look: enter() and leave() animate it, the row and its button both
 * paint at it as opacity, and offset() turns it into a vertical shift for the host. Height, button
 * position and painting all take the text column from contentWidth(), so they agree as long as
 * they share its sums. Hover, button focus and leaving feed updateHeld(), which reports only
 * changes.
 */
#include "design/ToastRow.h"

#include "design/Ease.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/PressStyle.h"
#include "design/Shapes.h"
#include "design/TextLines.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <mutex>

namespace nolvar {

namespace {

constexpr double padX = 16;
constexpr double padY = 10;
constexpr double gap = Spacing::md;
constexpr double iconSize = 16;
constexpr double actionLead = 4;

QFont textFont() {
    return systemFont(13);
}

QFont actionFont() {
    return systemFont(13, semibold);
}

// The toast's action: its label in the canvas colour, semibold, dimmed while pressed.
class ActionButton : public QAbstractButton {
public:
    // A child paints on its own, so it has to read the row's presence to fade along with it; the
    // row must therefore outlive it, which parenthood ensures.
    ActionButton(const QString& label, ToastRow* row) : QAbstractButton(row), m_row(row), m_press(this) {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(actionFont());
        return {int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The fade and the press dimming multiply: a presence of 0.5 with a press opacity of 0.8
        // paints at 0.4.
        p.setOpacity(m_row->presence() * m_press.opacity());
        p.setFont(actionFont());
        p.setPen(Palette::canvas.on(this));
        p.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }

private:
    ToastRow* m_row;
    PressStyle m_press;
};

// Lays the toast's text out, wrapping at `width`; returns the width of its widest line and its height.
QSizeF layOut(QTextLayout& layout, double width) {
    QTextOption option;
    // A word longer than the line, such as a long path, is broken inside rather than running out
    // of the pill.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const TextLines lines = layOutLines(layout, width);
    return {lines.widest, lines.height};
}

// The space the button takes to the right of the text, its lead included, or 0 without one. Font
// and rounding must match ActionButton::sizeHint(), or the button would not fit the space kept for
// it.
double actionWidth(const ToastItem& item) {
    if (!item.action)
        return 0;
    return gap + actionLead + std::ceil(QFontMetricsF(actionFont()).horizontalAdvance(*item.action));
}

// A toast is a notification to assistive technologies: a screen reader speaks one as it shows (the bridge
// tells it "showing"), by its name.
class ToastAccessible : public QAccessibleWidget {
public:
    explicit ToastAccessible(QWidget* row) : QAccessibleWidget(row, QAccessible::Notification) {}
};

QAccessibleInterface* toastFactory(const QString& className, QObject* object) {
    // Qt asks with the meta-object's class name, namespace included; returning null leaves other
    // objects to the remaining factories.
    if (className == QLatin1String("nolvar::ToastRow") && object && object->isWidgetType())
        return new ToastAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

QString ToastRow::spokenText(const ToastItem& item) {
    return item.action ? item.text + QStringLiteral(" · ") + *item.action : item.text;
}

ToastRow::ToastRow(const ToastItem& item, QWidget* parent) : QWidget(parent), m_item(item) {
    static std::once_flag once;
    // Factories are global to the process, so only the first row installs this one.
    std::call_once(once, [] { QAccessible::installFactory(toastFactory); });
    // Heard whole, its button's label included: a reader speaks a notification's name as it shows.
    setAccessibleName(spokenText(item));
    if (item.action) {
        m_action = new ActionButton(*item.action, this);
        connect(m_action, &QAbstractButton::clicked, this, [this] {
            // An empty function would throw when called. The action runs before actionUsed is
            // emitted, so listeners hear of it once its work is done.
            if (m_item.run)
                m_item.run();
            emit actionUsed(m_item.id);
        });
        // Focus events go to the button, not to the row, so the row has to watch them there.
        m_action->installEventFilter(this);
    }
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_presence = v.toDouble();
        update();
        if (m_action)
            m_action->update();
        emit presenceChanged();
    });
}

QString ToastRow::iconName() const {
    return m_item.danger ? QStringLiteral("x") : QStringLiteral("check");
}

// Presence 0 gives 8 points, 0.75 gives 2 and 1 gives none.
double ToastRow::offset() const {
    // Rises 8 points into place while entering; sinks 8 points while leaving.
    return 8 * (1 - m_presence);
}

void ToastRow::enter() {
    animateTo(1.0, standardEase());
}

void ToastRow::leave() {
    if (m_leaving)
        return;
    // Set before updateHeld(), so a toast leaving under the pointer reports that it is no longer
    // held. Nothing clears it: leaving is final, and a second leave() does not restart the
    // animation.
    m_leaving = true;
    // Covers the button too, so a fading toast can no longer be clicked.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    updateHeld();
    animateTo(0.0, quickEase());
}

void ToastRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Moving from the row onto its button sends the row no leave event, so the hover lasts over
    // the whole toast.
    m_hovered = true;
    updateHeld();
}

void ToastRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_hovered = false;
    updateHeld();
}

bool ToastRow::eventFilter(QObject* watched, QEvent* event) {
    // Qt moves the focus before sending these events, so hasFocus() already gives the new state.
    // The event is passed on, not consumed.
    if (watched == m_action && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateHeld();
    return QWidget::eventFilter(watched, event);
}

void ToastRow::updateHeld() {
    // A toast without a button is never held, even under the pointer.
    const bool held = m_action && !m_leaving && (m_hovered || m_action->hasFocus());
    if (held == m_held)
        return;
    m_held = held;
    emit heldChanged(m_item.id, held);
}

void ToastRow::animateTo(double presence, const Ease& ease) {
    m_animation.stop();
    setEase(m_animation, ease);
    // Starts from the present value: a toast told to leave at presence 0.6 runs from 0.6 to 0, not
    // from 1.
    m_animation.setStartValue(m_presence);
    m_animation.setEndValue(presence);
    m_animation.start();
}

QSizeF ToastRow::textSize(double width) const {
    QTextLayout layout(m_item.text, textFont());
    return layOut(layout, width);
}

// The width of the text column when the row is `width` wide: its natural width when everything fits.
double ToastRow::contentWidth(double width) const {
    // What is left after both paddings, the icon, its gap and the button; at least 1, so the text
    // is never wrapped at a zero or negative width.
    const double room = std::max(1.0, width - 2 * padX - iconSize - gap - actionWidth(m_item));
    // 1e6 stands for no wrapping. Rounding up keeps a text 120.3 wide on one line, in a column of
    // 121; in a room of 100 it wraps at 100.
    return std::min(room, std::ceil(textSize(1e6).width()));
}

int ToastRow::heightForWidth(int width) const {
    const double text = textSize(contentWidth(width)).height();
    const double action = m_action ? m_action->sizeHint().height() : 0;
    // The tallest of icon, text and button sets the height: at least 36 (10 + 16 + 10), and 60 for
    // text 40 high.
    return int(std::ceil(2 * padY + std::max({iconSize, text, action})));
}

QSize ToastRow::sizeHint() const {
    // The same width as ToastHost::maxRowWidth.
    return {512, heightForWidth(512)};
}

void ToastRow::resizeEvent(QResizeEvent*) {
    if (!m_action)
        return;
    const double textWidth = contentWidth(width());
    const double total = iconSize + gap + textWidth + actionWidth(m_item);
    // Centres icon, text and button as one group: 300 wide in a row of 512 starts at 106. A group
    // too wide for that starts at the padding. paintEvent() repeats these sums, and both must
    // change together.
    const double left = std::max(padX, (width() - total) / 2);
    const QSize button = m_action->sizeHint();
    const double x = left + iconSize + gap + textWidth + gap + actionLead;
    m_action->setGeometry(int(std::round(x)), (height() - button.height()) / 2, button.width(),
                          button.height());
}

void ToastRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_presence);
    p.fillPath(roundedPath(QRectF(rect()), radius), Palette::text.on(this));
    const double textWidth = contentWidth(width());
    const double total = iconSize + gap + textWidth + actionWidth(m_item);
    const double left = std::max(padX, (width() - total) / 2);
    const QColor iconColor = m_item.danger ? Palette::danger.on(this) : Palette::canvas.on(this);
    paintIcon(p, Lucide::named(iconName()), QRectF(left, (height() - iconSize) / 2, iconSize, iconSize),
              iconWeight, iconColor);
    QTextLayout layout(m_item.text, textFont());
    // Wrapped at the width the height was computed from, so the lines fit the row.
    const QSizeF text = layOut(layout, textWidth);
    p.setPen(Palette::canvas.on(this));
    layout.draw(&p, QPointF(left + iconSize + gap, (height() - text.height()) / 2));
}

} // namespace nolvar

#include "moc_ToastRow.cpp"
