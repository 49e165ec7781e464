/*
 * Measures one calendar event for a given width and paints it into a rectangle. heightFor() and
 * paint() both split the width with middleWidth(), wrap the title with titleLines() and flow the
 * facts with placeFacts(), so the measured height matches what is drawn. Nothing is kept between
 * the two calls: each works the layout out again from the event and the width. A change to a font,
 * a gap or an offset must therefore reach both, and paint() needs a rectangle of the width the row
 * was measured for.
 */
#include "calendar/EventRow.h"

#include "client/Reading.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Palette.h"
#include "design/Shapes.h"
#include "design/TabularDigits.h"
#include "design/WordLines.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace nolvar {

namespace {

constexpr int factIcon = 12;
constexpr int factIconGap = 4;
constexpr int factSpacing = 12;
constexpr int factLineSpacing = 2;
constexpr int dotSize = 8;
constexpr int dotGap = 6;

QFont titleFont() {
    return systemFont(15, semibold);
}
QFont smallFont() {
    return systemFont(11);
}
QFont timeFont() {
    return systemFont(13);
}

// Where each fact goes in a flow of the given width, relative to the flow's top left.
struct FactPlace {
    EventFact fact;
    QRectF rect;
    // The text already cut to fit; drawing this rather than the fact's own text keeps it within
    // `rect`.
    QString shown;
};

// Fills a line from the left and starts another when the next fact would pass the width. At 200
// wide, facts of 90 and 100 don't share a line: the second would start at 90 + 12 = 102 and end at
// 202. `height` receives the height of the whole flow, 0 with no facts, and must not be null.
QList<FactPlace> placeFacts(const QList<EventFact>& facts, double width, double* height) {
    const QFontMetricsF metrics(smallFont());
    const double lineHeight = std::max<double>(factIcon, metrics.height());
    QList<FactPlace> places;
    double x = 0;
    double y = 0;
    for (const EventFact& fact : facts) {
        const double room = std::max(0.0, width - factIcon - factIconGap);
        const QString shown = metrics.elidedText(fact.text, Qt::ElideRight, room);
        const double w = factIcon + factIconGap + metrics.horizontalAdvance(shown);
        // The first fact on a line never wraps, so one as wide as the whole flow leaves no blank
        // line above it.
        if (x > 0 && x + w > width) {
            x = 0;
            y += lineHeight + factLineSpacing;
        }
        places.append({fact, QRectF(x, y, w, lineHeight), shown});
        x += w + factSpacing;
    }
    *height = facts.isEmpty() ? 0 : y + lineHeight;
    return places;
}

double sourceWidth(const JSON& event) {
    return dotSize + dotGap + QFontMetricsF(smallFont()).horizontalAdvance(eventSourceName(event));
}

// What the paddings, the time column and, while linked, the source leave over: unlinked at 600
// wide, 600 - 24 - 96 - 12 = 468. The floor of 40 keeps the width positive in a very narrow row.
double middleWidth(const EventRow& row, double width) {
    double w = width - 2 * EventRow::padX - EventRow::timeWidth - EventRow::gap;
    if (row.linked)
        w -= EventRow::gap + sourceWidth(row.event);
    return std::max(40.0, w);
}

// An untitled event keeps the height of one line.
double titleHeight(const QStringList& lines) {
    return std::max<qsizetype>(1, lines.size()) * QFontMetricsF(titleFont()).lineSpacing();
}

} // namespace

int EventRow::heightFor(int width) const {
    const double middle = middleWidth(*this, width);
    double factsHeight = 0;
    placeFacts(eventFacts(event), middle, &factsHeight);
    double content = titleHeight(titleLines(width));
    if (factsHeight > 0)
        content += 2 + factsHeight;
    // The times are drawn 2 below the content's top, so that offset counts here too. The taller
    // column decides, and rounding up keeps a fraction from being cut off: 34.5 of content gives
    // 54.5, so 55.
    const double time = 2 + QFontMetricsF(timeFont()).height();
    return int(std::ceil(std::max(content, time) + 2 * padY));
}

QStringList EventRow::titleLines(int width) const {
    return wordLines(readText(event["title"]), titleFont(), middleWidth(*this, width));
}

void EventRow::paint(QPainter& painter, const QRectF& rect, const QWidget* on) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied into the painter's opacity rather than replacing it, so a fade already set stays
    // in force: 0.6 becomes 0.42 while pressed.
    if (pressed)
        painter.setOpacity(painter.opacity() * 0.7);
    if (hover)
        painter.fillPath(roundedPath(rect, radius), Palette::surface.on(on));

    const QRectF inner = rect.adjusted(padX, padY, -padX, -padY);
    // Times, as the service wrote them.
    painter.setFont(timeFont());
    painter.setPen(Palette::textMuted.on(on));
    const QFontMetricsF timeMetrics(timeFont());
    drawTabular(painter, QPointF(inner.left(), inner.top() + 2 + timeMetrics.ascent()), eventTimeText(event));

    // Title and facts.
    const double middle = middleWidth(*this, rect.width());
    const double left = inner.left() + timeWidth + gap;
    const QStringList lines = titleLines(int(rect.width()));
    const double titleH = titleHeight(lines);
    painter.setFont(titleFont());
    painter.setPen(Palette::text.on(on));
    const double lineSpacing = QFontMetricsF(titleFont()).lineSpacing();
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QRectF(left, inner.top() + double(i) * lineSpacing, middle, lineSpacing),
                         Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop, lines[i]);
    double factsHeight = 0;
    const QList<FactPlace> facts = placeFacts(eventFacts(event), middle, &factsHeight);
    painter.setFont(smallFont());
    const QColor muted = Palette::textMuted.on(on);
    // The same 2 that heightFor() adds between title and facts.
    const double factsTop = inner.top() + titleH + 2;
    for (const FactPlace& place : facts) {
        const QRectF at = place.rect.translated(left, factsTop);
        paintIcon(painter, Lucide::named(place.fact.icon),
                  QRectF(at.left(), at.center().y() - factIcon / 2.0, factIcon, factIcon), iconWeight, muted);
        painter.setPen(muted);
        painter.drawText(QRectF(at.left() + factIcon + factIconGap, at.top(),
                                at.width() - factIcon - factIconGap, at.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, place.shown);
    }

    // The calendar it comes from.
    if (linked) {
        const QFontMetricsF metrics(smallFont());
        // The width middleWidth() set aside, measured back from the right edge so that the name
        // ends at the padding.
        const double w = sourceWidth(event);
        const double top = inner.top() + 2;
        const QRectF dot(inner.right() - w, top + (metrics.height() - dotSize) / 2, dotSize, dotSize);
        painter.setPen(Qt::NoPen);
        // An event whose colour can't be read gets the accent instead.
        painter.setBrush(colorFromHex(readText(event["source_color"])).value_or(Palette::accent.on(on)));
        painter.drawEllipse(dot);
        painter.setPen(muted);
        painter.drawText(QRectF(dot.right() + dotGap, top, w - dotSize - dotGap, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, eventSourceName(event));
    }
    painter.restore();
}

} // namespace nolvar
