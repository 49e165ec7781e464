/*
 * Paints a voice level as five bars beside wrapped text. setContent() takes each new state and
 * asks for a new layout or just a repaint; sizeHint() and paintEvent() then use the same text and
 * font, so the height asked for fits what is drawn, up to three lines.
 */
#include "keep/ListeningRow.h"

#include "design/Metrics.h"
#include "design/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace nolvar {

namespace {

constexpr int bars = 5;
// Five bars of 4 and four gaps of 3 make 32.
constexpr int barsWidth = bars * 4 + (bars - 1) * 3;
constexpr int padding = 20;

QFont rowFont() {
    QFont font;
    font.setPixelSize(15);
    return font;
}

} // namespace

ListeningRow::ListeningRow(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ListeningRow::setContent(const QString& heard, const QString& waiting, double level) {
    // A skipped level is not stored, so slow drift still gets through: after 0.50, 0.505 is
    // dropped but 0.512 is shown.
    if (heard == m_heard && waiting == m_waiting && std::abs(level - m_level) < 0.01)
        return;
    const bool relayout = heard != m_heard;
    m_heard = heard;
    m_waiting = waiting;
    m_level = level;
    if (relayout)
        updateGeometry();
    update();
}

QString ListeningRow::shownText() const {
    return m_heard.isEmpty() ? m_waiting : m_heard;
}

QSize ListeningRow::sizeHint() const {
    // A width of 600 leaves 516 for the text; the floor of 100 keeps the wrapping sensible while
    // the row is still very narrow.
    const int textWidth = std::max(100, width() - 2 * padding - barsWidth - 12);
    const QFontMetrics metrics(rowFont());
    const int lines = std::min(
        3,
        std::max(1,
                 metrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, shownText()).height() /
                     metrics.lineSpacing()));
    // With a line spacing of 20, three lines need 100, while one needs 60 and is raised to 96.
    return {600, std::max(96, lines * metrics.lineSpacing() + 2 * padding)};
}

void ListeningRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, Radius::sheet, Radius::sheet);
    painter.fillPath(shape, Palette::surface.on(this));
    painter.setPen(QPen(Palette::accent.on(this), 1));
    painter.drawPath(shape);

    const double mid = height() / 2.0;
    QColor on = Palette::accent.on(this);
    QColor off = on;
    off.setAlphaF(0.25);
    for (int i = 0; i < bars; ++i) {
        // The middle bars reach furthest, so the row reads as a voice level.
        const double weight = 1.0 - std::abs(i - (bars - 1) / 2.0) * 0.25;
        // At full level the bars are 17, 22.5, 28, 22.5 and 17 high; in silence each is 6.
        const double h = 6 + 22 * std::clamp(m_level * weight, 0.0, 1.0);
        const QRectF bar(padding + i * 7, mid - h / 2, 4, h);
        painter.setPen(Qt::NoPen);
        // At a level of 0.08 the outer bars weigh in at 0.04 and stay faint, while the inner three
        // light up.
        painter.setBrush(m_level * weight > 0.05 ? on : off);
        painter.drawRoundedRect(bar, Radius::mark, Radius::mark);
    }

    painter.setFont(rowFont());
    painter.setPen(m_heard.isEmpty() ? Palette::textMuted.on(this) : Palette::text.on(this));
    const QRect textRect(padding + barsWidth + 12, padding, width() - 2 * padding - barsWidth - 12,
                         height() - 2 * padding);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, shownText());
}

} // namespace nolvar

#include "moc_ListeningRow.cpp"
