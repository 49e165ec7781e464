/*
 * Works out an entry's percentage and draws it as a track with text beside it. The text shows
 * `percent` while the filled length comes from `fill`, so the two can differ for a moment. paint()
 * measures the text first and gives the track what is left of the row.
 */
#include "brain/screens/SummaryBar.h"

#include "client/JSON.h"
#include "design/Fonts.h"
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
    // Without a creation time `created` stays unset, and percent() gets no fallback date.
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
    // A row 300 wide with text 100 wide leaves 300 - 100 - 12 = 188; a row of 500 stops at 240,
    // and one of 90 gives 0, so only the text is drawn.
    const double trackWidth = std::clamp(rect.width() - textWidth - gap, 0.0, maxTrackWidth);
    const QRectF track(rect.left(), rect.center().y() - trackHeight / 2, trackWidth, trackHeight);
    if (trackWidth > 0) {
        QPainterPath capsule;
        capsule.addRoundedRect(track, trackHeight / 2, trackHeight / 2);
        painter.fillPath(capsule, Palette::fill.on(on));
        // A very short fill, such as 1% of 240 = 2.4, would stick out of the rounded end without
        // this clip.
        painter.setClipPath(capsule);
        const double width = trackWidth * std::clamp(fill, 0.0, 1.0);
        if (width > 0) {
            QPainterPath filled;
            filled.addRoundedRect(QRectF(track.left(), track.top(), width, trackHeight), trackHeight / 2,
                                  trackHeight / 2);
            painter.fillPath(filled, Palette::accent.on(on));
        }
        // The text lies outside the capsule, so the clip has to go before it is drawn.
        painter.setClipping(false);
    }
    painter.setFont(font);
    painter.setPen(Palette::textMuted.on(on));
    const double x = trackWidth > 0 ? track.right() + gap : rect.left();
    drawTabular(painter, QRectF(x, rect.top(), textWidth + 1, rect.height()),
                Qt::AlignLeft | Qt::AlignVCenter, shown);
    painter.restore();
}

} // namespace nolvar
