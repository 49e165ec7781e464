#pragma once

#include "client/JSON.h"
#include "usage/model/Measure.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace nolvar::usage {

// The figures the usage tab derives from the reply each time it draws; nothing is kept between draws.

// Exactly 30 records, oldest first, the UTC day of `now` last: the reply's "daily" record of each day (a
// later duplicate wins) or a zero day. Items whose "day" is no day of the window are left out.
JSONArray usageDays(const JSON& reply, const QDateTime& now = QDateTime::currentDateTimeUtc());
// The reply's "models", then one record per model key that a "daily" item names and the list lacks, in
// ascending key order per item: {"model": key, "label": key, "slot": 0}.
JSONArray usageModels(const JSON& reply);
// Spend when money is shown and the month's spend is above 0; else tokens.
Measure defaultMeasure(const JSON& reply, bool money);

struct BusiestDay {
    QString day;
    double figure = 0;
};
// The first of the days with the largest value (an older day wins a tie).
BusiestDay busiestDay(const JSONArray& days, Measure measure);
// The days whose "calls" are above 0.
int activeDays(const JSONArray& days);

// The free allowance of one day: "free_per_day", else 10000.
double freePerDay(const JSON& reply);
// Days in the month of `today` (30 for an invalid day).
int daysInMonth(const QDate& today = QDate::currentDate());
// Today's neurons over the daily allowance; the month's over the daily allowance times the days of the
// month. Not clamped; an allowance of 0 or less gives 0 rather than dividing.
double todayShare(const JSON& reply);
double monthShare(const JSON& reply, int monthDays);
// The share, dividing only by a positive allowance.
double shareOf(double used, double allowance);

// Whether model record a comes before b in the ring: a larger value of the measure, then a larger token
// value.
bool modelOrder(const JSON& a, const JSON& b, Measure measure);
// The reply's "models" read as a list and stably sorted by modelOrder.
JSONArray ringModels(const JSON& reply, Measure measure);

// "By model", or "Where it went" when the reply counts levels.
QString ringTitle(const JSON& reply);
// "kind" for levels, else "model".
QString ringNoun(const JSON& reply);
// "Hardly a day off", "A steady rhythm", "Finding its feet".
QString activeDaysWording(int active);

} // namespace nolvar::usage
