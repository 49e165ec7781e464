/*
 * Draws a row of checkable buttons, one per measure, with the measure's name, this month's figure
 * and the change on last month. MeasurePicker::present() hands the reply to each button, which
 * turns it into stored strings; sizing and painting read only those strings. A click checks its
 * own button and goes out as picked(), while the other buttons keep their state until the next
 * present() call sets which one is selected.
 */
#include "usage/MeasurePicker.h"

#include "design/AccessibleRole.h"
#include "design/Appearance.h"
#include "design/BrandText.h"
#include "design/ChoiceAccessible.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Metrics.h"
#include "design/PressStyle.h"
#include "design/TabularDigits.h"
#include "design/wording/Format.h"
#include "usage/model/UsageWording.h"

#include <QHBoxLayout>
#include <QPainter>

#include <mutex>

namespace nolvar::usage {

namespace {

BrandText figureStyle(bool compact) {
    return BrandText{compact ? TextStep::xl : TextStep::xxl, true, QFont::Normal};
}

// A measure's button reads as a page tab of the picker, selected while its measure is the one shown: it
// picks what the charts show, it does not switch anything on.
QAccessibleInterface* measureButtonFactory(const QString& className, QObject* object) {
    // Qt offers each class name in the object's inheritance chain to the factory, so the name has
    // to match the namespaced class exactly. Null leaves the object to Qt's other factories.
    if (className == QLatin1String("nolvar::usage::MeasureButton") && object && object->isWidgetType())
        return new ChoiceAccessible(static_cast<MeasureButton*>(object), QAccessible::PageTab);
    return nullptr;
}

} // namespace

double thisMonth(const JSON& reply, Measure measure) {
    const JSON month = reply.member(QStringLiteral("month"));
    switch (measure) {
    case Measure::usd:
        return figure(month, QStringLiteral("usd"));
    case Measure::tokens:
        return figure(month, QStringLiteral("tokens_in")) + figure(month, QStringLiteral("tokens_out"));
    // Leaves the switch for the return below it, so every path yields a value.
    case Measure::calls:
        break;
    }
    return figure(month, QStringLiteral("calls"));
}

double lastMonth(const JSON& reply, Measure measure) {
    // The measure's raw value doubles as the member name in "last", so the two have to stay the
    // same text.
    return figure(reply.member(QStringLiteral("last")), rawValue(measure));
}

MeasureButton::MeasureButton(Measure measure, QWidget* parent)
    : QAbstractButton(parent), m_measure(measure), m_press(new PressStyle(this)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(measureName(measure));
    // The factory is registered for the whole process, so the first button built does it for all
    // later ones.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(measureButtonFactory); });
    // The desktop's bridge passes on a change of selection as the tab's new selected state.
    connect(this, &QAbstractButton::toggled, this, [this] {
        // setChecked() from present() also arrives here when it changes the state, so selections
        // made by the program are announced like clicks.
        if (!QAccessible::isActive())
            return;
        QAccessibleEvent event(this, QAccessible::Selection);
        QAccessible::updateAccessibility(&event);
    });
}

void MeasureButton::present(const JSON& reply, bool selected, bool compact) {
    const double now = thisMonth(reply, m_measure);
    const double last = lastMonth(reply, m_measure);
    m_compact = compact;
    // Compact shortens only the counts; money keeps its full wording at either size.
    m_figure = compact && m_measure != Measure::usd ? compactCount(now) : figureText(m_measure, now);
    // Cleared first because there may be no change to show; otherwise the text, icon and tooltip
    // of the previous reply would stay.
    m_change.clear();
    m_icon.clear();
    setToolTip({});
    if (const auto change = changeOnLastMonth(now, last)) {
        m_change = compact ? change->shortText : change->fullText;
        // A direction that is neither up nor down leaves the icon empty, and the text then starts
        // at the left edge.
        if (change->direction == Direction::up)
            m_icon = QStringLiteral("trending-up");
        else if (change->direction == Direction::down)
            m_icon = QStringLiteral("trending-down");
        setToolTip(QStringLiteral("Last month to the same day: ") + figureText(m_measure, last));
    }
    setChecked(selected);
    setAccessibleName(measureName(m_measure) + QStringLiteral(", ") + m_figure +
                      (m_change.isEmpty() ? QString() : QStringLiteral(", ") + m_change));
    // The size hint depends on the figure and on whether there is a change line, so the layout has
    // to ask again.
    updateGeometry();
    update();
}

QSize MeasureButton::sizeHint() const {
    // Measured in the selected weight even when unselected, so that choosing a button does not
    // alter its width.
    const QFontMetricsF name(systemFont(13, QFont::DemiBold));
    const QFontMetricsF figure(figureStyle(m_compact).font());
    // Follows the line order and gaps of paintEvent(). With a name line of 16 and a figure line of
    // 30, the height is 50, or 70 once a change line adds 4 + 16.
    const double height = name.height() + 4 + figure.height() + (m_change.isEmpty() ? 0 : 4 + name.height());
    return {int(std::max(figure.horizontalAdvance(m_figure), name.horizontalAdvance(text()))) + 4,
            int(std::ceil(height))};
}

QSize MeasureButton::minimumSizeHint() const {
    // The width may shrink below the text, since paintEvent() elides the figure and the change;
    // the height stays full so that no line is cut.
    return {60, sizeHint().height()};
}

void MeasureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_press->opacity());
    const bool dark = Appearance::isDark(this);
    const bool selected = isChecked();

    const QFont nameFont = systemFont(13, selected ? QFont::DemiBold : QFont::Normal);
    const QFontMetricsF nameMetrics(nameFont);
    painter.setFont(nameFont);
    painter.setPen((selected ? Palette::brandText : Palette::textMuted).resolve(dark));
    // y is the top of the current line; drawing at a point needs the baseline, hence the ascent
    // added each time.
    double y = 0;
    painter.drawText(QPointF(0, y + nameMetrics.ascent()), text());
    y += nameMetrics.height() + 4;

    const QFont figureFont = figureStyle(m_compact).font();
    const QFontMetricsF figureMetrics(figureFont);
    painter.setFont(figureFont);
    painter.setPen((selected ? Palette::text : Palette::textMuted).resolve(dark));
    const QString shown = figureMetrics.elidedText(m_figure, Qt::ElideRight, width());
    drawTabular(painter, QPointF(0, y + figureMetrics.ascent()), shown);
    y += figureMetrics.height();

    if (!m_change.isEmpty()) {
        y += 4;
        const QFont changeFont = systemFont(13, QFont::Normal);
        const QFontMetricsF changeMetrics(changeFont);
        const QColor muted = Palette::textMuted.resolve(dark);
        double x = 0;
        if (!m_icon.isEmpty()) {
            paintIcon(painter, Lucide::named(m_icon),
                      QRectF(0, y + (changeMetrics.height() - 14) / 2, 14, 14), 1.75, muted);
            // The 14-pixel icon plus a gap of 4.
            x = 18;
        }
        painter.setFont(changeFont);
        painter.setPen(muted);
        painter.drawText(QPointF(x, y + changeMetrics.ascent()),
                         changeMetrics.elidedText(m_change, Qt::ElideRight, std::max(0.0, width() - x)));
    }
}

MeasurePicker::MeasurePicker(QWidget* parent) : QWidget(parent) {
    setAccessibleRole(this, QAccessible::PageTabList);
    setAccessibleName(QStringLiteral("Measure"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setAlignment(Qt::AlignTop);
    for (Measure measure : allMeasures) {
        auto* button = new MeasureButton(measure);
        // A click has already toggled a checkable button when clicked() arrives, so the chosen one
        // is unchecked by then and has to be set back. picked() is emitted for it too.
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            // A click on the chosen button keeps it chosen.
            button->setChecked(true);
            emit picked(button->measure());
        });
        // Equal stretch gives the visible buttons equal shares of the row; adding to the layout
        // also makes the picker their parent.
        row->addWidget(button, 1);
        m_buttons.append(button);
    }
}

MeasureButton* MeasurePicker::button(Measure measure) const {
    for (MeasureButton* button : m_buttons)
        if (button->measure() == measure)
            return button;
    // Null means no button was built for the measure; a hidden button is still found.
    return nullptr;
}

void MeasurePicker::present(const JSON& reply, Measure measure, bool money, bool compact) {
    // The cast relies on the constructor having installed a QHBoxLayout.
    static_cast<QHBoxLayout*>(layout())->setSpacing(compact ? Spacing::lg : Spacing::xl);
    for (MeasureButton* button : m_buttons) {
        // Without money the spend button is only hidden, and still receives the data below.
        button->setVisible(money || button->measure() != Measure::usd);
        button->present(reply, button->measure() == measure, compact);
    }
    m_money = money;
}

} // namespace nolvar::usage

#include "moc_MeasurePicker.cpp"
