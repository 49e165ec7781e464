/*
 * Computes, words and paints a progress bar for a summary, and wraps it in a widget that keeps it
 * moving. The painted part is a plain value with no timers, so it can be drawn into a given
 * rectangle. The widget owns one such value: a one-second timer, running from show to hide,
 * recomputes the percentage, and a change starts a 16 ms timer that carries the drawn fill from
 * where it stood to the new share.
 */
#include "brain/views/SummaryBar.h"

#include "client/JSON.h"
#include "design/Fonts.h"
#include "design/Motion.h"
#include "design/Palette.h"
#include "design/TabularDigits.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace nolvar {

namespace {

QFont barFont() {
    return systemFont(13);
}

} // namespace

int SummaryBar::percentOf(const Memory& memory, const QDateTime& now) {
    std::optional<QDateTime> created;
    // An empty creation time is passed on as no value instead of being parsed as a date.
    if (!memory.createdAt.isEmpty())
        created = JSON(memory.createdAt).date();
    return memory.summaryProgress.percent(now, created);
}

QString SummaryBar::text() const {
    const QString number = QString::number(percent) + QLatin1Char('%');
    return label ? QStringLiteral("Summarizing, ") + number : number;
}

double SummaryBar::height() {
    return std::max(trackHeight, QFontMetricsF(barFont()).height());
}

void SummaryBar::paint(QPainter& painter, const QRectF& rect, const QWidget* on) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = barFont();
    const QFontMetricsF metrics(font);
    const QString shown = text();
    const double textWidth = tabularAdvance(metrics, shown);
    // The text keeps its full width and the track gives way. With text 30 wide, a rectangle of 300
    // leaves 258, capped to 240; one of 100 leaves 58; one of 40 leaves no track, and the text
    // then starts at the left edge.
    const double trackWidth = std::clamp(rect.width() - textWidth - gap, 0.0, maxTrackWidth);
    const QRectF track(rect.left(), rect.center().y() - trackHeight / 2, trackWidth, trackHeight);
    if (trackWidth > 0) {
        QPainterPath capsule;
        capsule.addRoundedRect(track, trackHeight / 2, trackHeight / 2);
        painter.fillPath(capsule, Palette::fill.on(on));
        // A fill narrower than the capsule's round end would stick out at the corners, so it is
        // clipped to the track.
        painter.setClipPath(capsule);
        const double width = trackWidth * std::clamp(fill, 0.0, 1.0);
        if (width > 0) {
            QPainterPath filled;
            filled.addRoundedRect(QRectF(track.left(), track.top(), width, trackHeight), trackHeight / 2,
                                  trackHeight / 2);
            painter.fillPath(filled, Palette::accent.on(on));
        }
        // The text lies outside the track and would vanish if the clip stayed on.
        painter.setClipping(false);
    }
    painter.setFont(font);
    painter.setPen(Palette::textMuted.on(on));
    const double x = trackWidth > 0 ? track.right() + gap : rect.left();
    drawTabular(painter, QRectF(x, rect.top(), textWidth + 1, rect.height()),
                Qt::AlignLeft | Qt::AlignVCenter, shown);
    painter.restore();
}

SummaryBarView::SummaryBarView(const Memory& memory, bool label, QWidget* parent)
    : QWidget(parent), m_memory(memory) {
    m_bar.label = label;
    m_bar.percent = SummaryBar::percentOf(memory, QDateTime::currentDateTimeUtc());
    m_bar.fill = m_bar.percent / 100.0;
    // The first percentage is drawn at once, without a move from zero.
    m_from = m_bar.fill;
    setAccessibleName(QStringLiteral("Summarizing"));
    setAccessibleDescription(QString::number(m_bar.percent) + QLatin1Char('%'));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_tick.setInterval(1000);
    m_frame.setInterval(16);
    connect(&m_tick, &QTimer::timeout, this, [this] { tick(QDateTime::currentDateTimeUtc()); });
    connect(&m_frame, &QTimer::timeout, this, [this] {
        // The clamp holds a frame that comes after 300 ms at the end of the curve. Halfway along
        // the curve, a move from 0.40 to 50 percent draws 0.45.
        const double t = std::clamp(m_moving.elapsed() / double(moveMs), 0.0, 1.0);
        m_bar.fill = m_from + (m_bar.percent / 100.0 - m_from) * accelerateCurve().valueForProgress(t);
        update();
        if (t >= 1)
            m_frame.stop();
    });
}

void SummaryBarView::setMemory(const Memory& memory) {
    m_memory = memory;
    tick(QDateTime::currentDateTimeUtc());
}

void SummaryBarView::tick(const QDateTime& now) {
    const int percent = SummaryBar::percentOf(m_memory, now);
    if (percent == m_bar.percent)
        return;
    // The move starts from the fill as drawn, which may be midway through an earlier move, so the
    // bar doesn't jump.
    m_from = m_bar.fill;
    m_bar.percent = percent;
    setAccessibleDescription(QString::number(percent) + QLatin1Char('%'));
    m_moving.start();
    m_frame.start();
}

QSize SummaryBarView::sizeHint() const {
    const double text = tabularAdvance(QFontMetricsF(systemFont(13)), m_bar.text());
    return {int(std::ceil(SummaryBar::maxTrackWidth + SummaryBar::gap + text)),
            int(std::ceil(SummaryBar::height()))};
}

void SummaryBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_bar.paint(painter, QRectF(rect()), this);
}

void SummaryBarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The second timer stands still while the widget is hidden, so the percentage is brought up to
    // date before it starts again.
    tick(QDateTime::currentDateTimeUtc());
    m_tick.start();
}

void SummaryBarView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_tick.stop();
    m_frame.stop();
}

} // namespace nolvar

#include "moc_SummaryBar.cpp"
