/*
 * Sizes and draws a capsule button from a name, a count and a state fixed at construction.
 * sizeHint() and paintEvent() each lay out the text with the same font and the same spaces of 12,
 * 6 and 12 points, so a change to one has to be made in the other.
 */
#include "brain/screens/ProjectChip.h"

#include "design/Fonts.h"
#include "design/Palette.h"
#include "design/Shapes.h"
#include "design/TabularDigits.h"

#include <QPainter>

namespace nolvar {

namespace {

QFont chipFont() {
    return systemFont(11);
}

} // namespace

ProjectChip::ProjectChip(const QString& name, qint64 count, bool current, QWidget* parent)
    : QAbstractButton(parent), m_name(name), m_count(count), m_current(current), m_press(this) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name);
    // Checkable comes first, since Qt ignores setChecked() on a button that is not checkable.
    setCheckable(true);
    setChecked(current);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ProjectChip::sizeHint() const {
    const QFontMetricsF metrics(chipFont());
    const double width =
        12 + metrics.horizontalAdvance(m_name) + 6 + tabularAdvance(metrics, QString::number(m_count)) + 12;
    // Rounded up so that the count is not cut: a name 40.3 wide and a count 13.2 wide need 83.5,
    // hence 84.
    return {int(std::ceil(width)), 28};
}

void ProjectChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_press.opacity());
    const QRectF r = QRectF(rect());
    painter.fillPath(roundedPath(r, r.height() / 2),
                     (m_current ? Palette::brandSoft : Palette::surface).on(this));
    painter.setPen(QPen((m_current ? Palette::accent : Palette::line).on(this), 1));
    painter.drawPath(innerBorderPath(r, r.height() / 2));
    const QFont font = chipFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen((m_current ? Palette::brandText : Palette::textMuted).on(this));
    const double nameWidth = metrics.horizontalAdvance(m_name);
    // The spare point keeps rounding from clipping the last letter.
    painter.drawText(QRectF(12, 0, nameWidth + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, m_name);
    painter.setPen(Palette::textFaint.on(this));
    drawTabular(painter, QRectF(12 + nameWidth + 6, 0, r.width(), r.height()),
                Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_count));
}

} // namespace nolvar

#include "moc_ProjectChip.cpp"
