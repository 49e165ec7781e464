/*
 * Holds the arithmetic behind the charts: the scale and stacked bars of the days chart, the slices
 * and hit test of the models ring, and the state of a limit ring. The functions keep no state and
 * take JSON records or plain numbers. Missing, negative or non-finite input mostly ends in a
 * harmless default such as 0, 1 or no value. barOf() expects the top from scaleTop() and the list
 * from shownModels(), and ringModelAt() works on the slices of ringSlices().
 */
#include "usage/model/ChartGeometry.h"

#include "client/Reading.h"
#include "usage/model/UsageWording.h"

#include <algorithm>
#include <cmath>

namespace nolvar::usage {

// Rounds up to 1, 2, 2.5, 5 or 10 times a power of ten: 230 is 2.3 times 100 and gives 250, while
// 700 gives 1000.
double scaleTop(double largest) {
    if (!(largest > 0) || !std::isfinite(largest))
        return 1;
    const double m = std::pow(10.0, std::floor(std::log10(largest)));
    const double r = largest / m;
    double factor = 10;
    if (r <= 1)
        factor = 1;
    else if (r <= 2)
        factor = 2;
    else if (r <= 2.5)
        factor = 2.5;
    else if (r <= 5)
        factor = 5;
    const double top = factor * m;
    // Near the limit of a double the rounded top can overflow, as 1.7e308 would to 2e308; the
    // scale then falls back to 1.
    return std::isfinite(top) && top > 0 ? top : 1;
}

double scaleTop(const JSONArray& days, Measure measure) {
    double largest = 0;
    // std::max keeps its first argument when the comparison fails, so a NaN value does not
    // displace the largest so far.
    for (const JSON& day : days)
        largest = std::max(largest, measureValue(measure, day));
    return scaleTop(largest);
}

// Slots outside 1 to 6 become 0, the same as a missing one.
int slotOf(const JSON& model) {
    if (!model.isObject())
        return 0;
    const auto slot = readInteger(model.member(QStringLiteral("slot")));
    return slot && *slot >= 1 && *slot <= 6 ? int(*slot) : 0;
}

// Unlike slotOf() this keeps higher slots apart for sorting: 7 stays 7, 120 becomes 98, and a
// model without a valid slot gets 99 and comes last.
int slotRank(const JSON& model) {
    if (!model.isObject())
        return 99;
    const auto slot = readInteger(model.member(QStringLiteral("slot")));
    return slot && *slot >= 1 ? int(std::min<qint64>(*slot, 98)) : 99;
}

double modelValueOnDay(const JSON& day, const JSON& model, Measure measure) {
    const QString key = model.isObject() ? readText(model.member(QStringLiteral("model"))) : QString();
    const JSON dayModels = readObject(day.member(QStringLiteral("models")));
    // find() points into dayModels, so that local has to outlive the use of record.
    const JSON* record = dayModels.objectValue().find(key);
    return record ? measureValue(measure, *record) : 0.0;
}

JSONArray shownModels(const JSONArray& days, const JSONArray& models, Measure measure) {
    JSONArray shown;
    for (const JSON& model : models)
        if (std::any_of(days.begin(), days.end(),
                        [&](const JSON& day) { return modelValueOnDay(day, model, measure) > 0; }))
            shown.push_back(model);
    // A stable sort keeps models of equal rank in the order of the reply.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const JSON& a, const JSON& b) { return slotRank(a) < slotRank(b); });
    return shown;
}

std::optional<int> slotAt(double x, double width, int dayCount) {
    if (!(width > 0) || dayCount <= 0 || !std::isfinite(x))
        return std::nullopt;
    const double k = std::floor(dayCount * (x / width));
    // With 30 days on a width of 600, x 300 falls in slot 15. The right edge itself gives 30 and
    // is clamped to 29, and a negative x to 0.
    return int(std::clamp(k, 0.0, double(dayCount - 1)));
}

// On a chart of 30 days the first six and the last six get an end value, the days between them the
// middle.
double cardAnchor(int index) {
    if (index < 6)
        return 0;
    if (index > 23)
        return 1;
    return 0.5;
}

Bar barOf(const JSON& day, const JSONArray& shown, Measure measure, double top, double plotHeight) {
    Bar bar;
    const double v = measureValue(measure, day);
    if (!(v > 0) || !(top > 0))
        return bar;
    // A day with any use stays visible at a height of at least 2.
    bar.height = std::max(v / top * plotHeight, 2.0);
    for (qsizetype i = 0; i < qsizetype(shown.size()); ++i) {
        const double s = modelValueOnDay(day, shown[size_t(i)], measure);
        if (s > 0)
            bar.segments.append({int(i), s, 0});
    }
    // The gaps of 2 between segments come off the height before it is shared out, which is why the
    // segments are collected first. A bar of 80 with values 60 and 40 has 78 to share: 46.8 and
    // 31.2.
    const double inner =
        std::max(bar.height - 2.0 * double(std::max<qsizetype>(bar.segments.size() - 1, 0)), 0.0);
    for (BarSegment& segment : bar.segments)
        segment.height = std::max(inner * segment.value / v, 2.0);
    return bar;
}

double ringTotal(const JSONArray& models, Measure measure) {
    double total = 0;
    for (const JSON& model : models)
        total += measureValue(measure, model);
    return std::isfinite(total) ? total : 0.0;
}

QList<RingSlice> ringSlices(const JSONArray& models, Measure measure) {
    QList<RingSlice> slices;
    JSONArray kept;
    for (const JSON& model : models)
        if (measureValue(measure, model) > 0)
            kept.push_back(model);
    const double total = ringTotal(models, measure);
    if (kept.empty() || !(total > 0))
        return slices;
    // A lone slice closes the ring, so it gets no gap.
    const double gap = kept.size() >= 2 ? ringGap : 0.0;
    double start = 0;
    for (const JSON& model : kept) {
        const double fraction = measureValue(measure, model) / total;
        slices.append({readText(model.member(QStringLiteral("model"))), slotOf(model), start,
                       start + std::max(fraction - gap, ringShortest)});
        // The start moves on by the full fraction, not the shortened one, so the gap falls at the
        // end of each slice and later slices keep their true position.
        start += fraction;
    }
    return slices;
}

std::optional<QString> ringModelAt(double x, double y, const QList<RingSlice>& slices) {
    const double dx = x - 96;
    const double dy = y - 96;
    // The ring is centred on 96, 96; its middle radius is 48 times 1.6, or 76.8, and a point up to
    // 11.2 to either side of that still hits.
    if (std::abs(std::hypot(dx, dy) / 1.6 - 48) > 7)
        return std::nullopt;
    // The angle as a share of a turn, clockwise from the top: right is 0.25, below is 0.5, and
    // left comes out as -0.25 and is lifted to 0.75.
    double a = std::atan2(dx, -dy) / (2 * ringPi);
    if (a < 0)
        a += 1;
    for (const RingSlice& slice : slices)
        if (slice.from <= a && a <= slice.to)
            return slice.model;
    return std::nullopt;
}

double limitFraction(double part) {
    if (!(part > 0))
        return 0;
    return std::min(part, 1.0);
}

// 0.79 is still normal, 0.8 warns, and 1 or more is danger.
LimitLevel limitLevel(double part) {
    const double x = limitFraction(part);
    if (x >= 1)
        return LimitLevel::danger;
    if (x >= 0.8)
        return LimitLevel::warning;
    return LimitLevel::normal;
}

QString limitLabel(double part) {
    const double x = limitFraction(part);
    // A small use would otherwise risk reading like none; exactly 0 goes to percentText().
    if (x > 0 && x < 0.01)
        return QStringLiteral("<1%");
    return percentText(x);
}

// The end never falls below about 0.0106 of a turn, so even a share of 0 leaves a short arc.
double limitEnd(double part) {
    return std::max(limitFraction(part), 2.0 / (60 * ringPi));
}

} // namespace nolvar::usage
