#pragma once

#include "client/JSON.h"
#include "usage/model/Measure.h"

#include <QList>
#include <QString>

#include <optional>

namespace nolvar::usage {

// The geometry of the usage charts, free of widgets: scale tops, days-chart slots and bars, ring slices and
// their hit test, and the limit ring's reading of a share.

// A tidy top for the largest value: 1, 2, 2.5, 5 or 10 times a power of ten; 1 when nothing is above 0.
double scaleTop(double largest);
double scaleTop(const JSONArray& days, Measure measure);

// A model's colour slot: 1 to 6 name a series, anything else (none included) is 0.
int slotOf(const JSON& model);
// The rank a model sorts by: its slot when 1 or more, else 99.
int slotRank(const JSON& model);
// The models with a value above 0 on some day, stably ordered by slotRank.
JSONArray shownModels(const JSONArray& days, const JSONArray& models, Measure measure);
// The value of a model on a day: the day's "models" record under the model's key.
double modelValueOnDay(const JSON& day, const JSON& model, Measure measure);

// The day under x on a plot `width` wide; none before the width is known.
std::optional<int> slotAt(double x, double width, int dayCount);
// Where a day's card is anchored: 0 (left edge) before day 6, 1 (right edge) after day 23, else 0.5.
double cardAnchor(int index);

// One bar segment, bottom first.
struct BarSegment {
    int model = 0; // index in the shown models
    double value = 0;
    double height = 0;
};
// The bar of a day: its height (at least 2) and its stacked segments with 2-point gaps.
struct Bar {
    double height = 0;
    QList<BarSegment> segments;
};
Bar barOf(const JSON& day, const JSONArray& shown, Measure measure, double top, double plotHeight);

// One arc of the models ring, in turns clockwise from 12 o'clock.
struct RingSlice {
    QString model;
    int slot = 0;
    double from = 0;
    double to = 0;
    friend bool operator==(const RingSlice&, const RingSlice&) = default;
};
inline constexpr double ringPi = 3.14159265358979323846;
inline constexpr double ringGap = 1.0 / (48 * ringPi);
inline constexpr double ringShortest = 1.0 / (96 * ringPi);
// The sum of the measure over every model.
double ringTotal(const JSONArray& models, Measure measure);
// Arcs for the models above 0; no arcs when the total is not positive.
QList<RingSlice> ringSlices(const JSONArray& models, Measure measure);
// The model under a point of the 192-point ring frame: inside the band and over an arc; none otherwise.
std::optional<QString> ringModelAt(double x, double y, const QList<RingSlice>& slices);

// The limit ring's reading of a share: clamped to [0, 1] (NaN and below 0 as 0).
double limitFraction(double part);
enum class LimitLevel { normal, warning, danger };
LimitLevel limitLevel(double part);
// "<1%" for a use under one percent, else the whole percentage.
QString limitLabel(double part);
// The arc's end in turns: at least 2 points along the 60π circle.
double limitEnd(double part);

} // namespace nolvar::usage
