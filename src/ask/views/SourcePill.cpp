/*
 * Draws a cited source as a capsule button with an icon, a title cut to a cap and an optional day.
 * The day's wording is made once in the constructor, while the title is cut and measured anew for
 * each size hint and paint. sizeHint() and paintEvent() step through the same paddings, gaps and
 * title width, so a change to one must be made in the other.
 */
#include "ask/views/SourcePill.h"

#include "design/ElidedLine.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Palette.h"
#include "design/PlainTip.h"
#include "design/Shapes.h"
#include "design/wording/Format.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace nolvar {

namespace {

constexpr double side = 10; // padding left and right
constexpr double pillGap = 6;
constexpr double iconSide = 13;

QFont pillFont() {
    return systemFont(11);
}

} // namespace

SourcePill::SourcePill(const Source& source, QWidget* parent)
    : QAbstractButton(parent), m_source(source), m_press(this) {
    m_day = source.day.isEmpty() ? QString() : dayMonthText(source.day);
    setText(source.title);
    // A reader hears what the pill shows: the title, then the day.
    setAccessibleName(m_day.isEmpty() ? source.title : source.title + QStringLiteral(", ") + m_day);
    setToolTip(plainTip(source.title));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(height);
}

double SourcePill::titleWidth() const {
    // A short title takes its own width, a long one the cap.
    const QFontMetricsF metrics(pillFont());
    // Rounds up so the text is not clipped: 120.3 gives 121. The cut is made with whole-number
    // metrics and measured with fractional ones, so the minimum holds the cap where they differ.
    return std::min<double>(titleCap, std::ceil(metrics.horizontalAdvance(shownTitle())));
}

QString SourcePill::shownTitle() const {
    return elidedLine(QFontMetrics(pillFont()), m_source.title, titleCap);
}

QSize SourcePill::sizeHint() const {
    // A title 100 wide gives 10 + 13 + 6 + 100 + 10 = 139; a day 40 wide adds its gap and makes
    // 185.
    double width = side + iconSide + pillGap + titleWidth() + side;
    if (!m_day.isEmpty())
        width += pillGap + std::ceil(QFontMetricsF(pillFont()).horizontalAdvance(m_day));
    return {int(std::ceil(width)), height};
}

void SourcePill::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SourcePill::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SourcePill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_press.opacity());
    const QRectF shape = rect();
    const double radius = shape.height() / 2;
    painter.fillPath(roundedPath(shape, radius), Palette::surface.on(this));
    painter.setPen(QPen(Palette::line.on(this), 1));
    painter.drawPath(innerBorderPath(shape, radius));

    const QColor ink = (m_hover ? Palette::text : Palette::textMuted).on(this);
    double x = side;
    paintIcon(painter, Lucide::named(u"file-text"),
              QRectF(x, shape.center().y() - iconSide / 2, iconSide, iconSide), 1.75, ink);
    x += iconSide + pillGap;
    painter.setFont(pillFont());
    painter.setPen(ink);
    const double title = titleWidth();
    // The extra 1 is slack for the drawn text only; x advances without it, so the day starts where
    // sizeHint() reckoned.
    painter.drawText(QRectF(x, 0, title + 1, shape.height()), Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
    x += title + pillGap;
    if (!m_day.isEmpty()) {
        painter.setPen(Palette::textFaint.on(this));
        // Keeps the width from going negative when the pill is narrower than its hint.
        painter.drawText(QRectF(x, 0, std::max(0.0, shape.width() - x), shape.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_day);
    }
}

} // namespace nolvar

#include "moc_SourcePill.cpp"
