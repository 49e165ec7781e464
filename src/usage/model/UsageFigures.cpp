/*
 * Derives day lists, model lists, shares and short wordings from a usage reply. usageDays fills a
 * fixed window that busiestDay and activeDays can then scan without caring about gaps, while
 * ringModels orders the models by modelOrder. The share functions read their numbers and leave the
 * division to shareOf. Nothing is stored, so each function can be called alone and in any order.
 */
#include "usage/model/UsageFigures.h"

#include "client/Reading.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace nolvar::usage {

namespace {

const QString dayKey = QStringLiteral("day");
const QString modelsKey = QStringLiteral("models");

} // namespace

JSONArray usageDays(const JSON& reply, const QDateTime& now) {
    QHash<QString, JSON> byDay;
    // Inserting under an existing key replaces the record, which is how a later duplicate wins.
    // Items that are no object share a null key that matches no date.
    for (const JSON& item : readList(reply.member(QStringLiteral("daily"))))
        byDay.insert(item.isObject() ? readText(item.member(dayKey)) : QString(), item);
    JSONArray days;
    days.reserve(30);
    const QDateTime utc = now.toUTC();
    for (int k = 0; k < 30; ++k) {
        // Steps of 86400 seconds are whole days here because UTC has no clock changes. k = 0 goes
        // back 29 days and k = 29 gives the day of `now` itself.
        const QString key =
            utc.addSecs(-qint64(29 - k) * 86400).date().toString(QStringLiteral("yyyy-MM-dd"));
        const auto found = byDay.constFind(key);
        if (found != byDay.constEnd()) {
            days.push_back(*found);
            continue;
        }
        // Carries the value keys that measureValue reads and an empty "models", so an idle day
        // reads like a reported one.
        days.push_back(JSON::object({{dayKey, key},
                                     {QStringLiteral("tokens"), 0},
                                     {QStringLiteral("calls"), 0},
                                     {QStringLiteral("usd"), 0},
                                     {modelsKey, JSON(JSONObject())}}));
    }
    return days;
}

JSONArray usageModels(const JSON& reply) {
    JSONArray models = readList(reply.member(modelsKey));
    const JSONArray daily = readList(reply.member(QStringLiteral("daily")));
    if (daily.empty())
        return models;
    const QString modelKey = QStringLiteral("model");
    for (const JSON& item : daily) {
        if (!item.isObject() || !item.objectValue().contains(modelsKey))
            continue;
        const JSON dayModels = readObject(item.member(modelsKey));
        QStringList keys = dayModels.objectValue().keys();
        // Sorted so that the order of added models does not depend on how the object stores its
        // keys.
        std::sort(keys.begin(), keys.end());
        for (const QString& key : keys) {
            // Searches the list as it grows, so a model added for one day is not added again for
            // the next.
            const bool known = std::any_of(models.begin(), models.end(), [&](const JSON& m) {
                return (m.isObject() ? readText(m.member(modelKey)) : QString()) == key;
            });
            if (!known)
                models.push_back(JSON::object(
                    {{modelKey, key}, {QStringLiteral("label"), key}, {QStringLiteral("slot"), 0}}));
        }
    }
    return models;
}

Measure defaultMeasure(const JSON& reply, bool money) {
    return money && figure(reply.member(QStringLiteral("month")), QStringLiteral("usd")) > 0
               ? Measure::usd
               : Measure::tokens;
}

// The `first` flag lets the oldest day win even when every value is 0; without it the result would
// have no day. An empty list gives an empty day and 0.
BusiestDay busiestDay(const JSONArray& days, Measure measure) {
    BusiestDay best;
    bool first = true;
    for (const JSON& day : days) {
        const double value = measureValue(measure, day);
        if (first || value > best.figure) {
            best = {readText(day.member(dayKey)), value};
            first = false;
        }
    }
    return best;
}

int activeDays(const JSONArray& days) {
    return int(std::count_if(days.begin(), days.end(),
                             [](const JSON& day) { return figure(day, QStringLiteral("calls")) > 0; }));
}

// An explicit 0 is kept rather than replaced by the default, and shareOf then answers 0.
double freePerDay(const JSON& reply) {
    return finiteNumber(reply, QStringLiteral("free_per_day")).value_or(10000.0);
}

int daysInMonth(const QDate& today) {
    return today.isValid() ? today.daysInMonth() : 30;
}

// The negated test also catches a NaN allowance. 2500 of 10000 gives 0.25, and 15000 gives 1.5, as
// shares may pass 1. A tiny allowance can make the division overflow, which counts as 0.
double shareOf(double used, double allowance) {
    if (!(allowance > 0) || !std::isfinite(used))
        return 0;
    const double share = used / allowance;
    return std::isfinite(share) ? share : 0;
}

double todayShare(const JSON& reply) {
    return shareOf(figure(reply.member(QStringLiteral("today")), QStringLiteral("neurons")),
                   freePerDay(reply));
}

double monthShare(const JSON& reply, int monthDays) {
    return shareOf(figure(reply.member(QStringLiteral("month")), QStringLiteral("neurons")),
                   freePerDay(reply) * monthDays);
}

// Usable for sorting because measureValue gives finite numbers; a NaN would break the strict
// ordering std::stable_sort requires. Records equal in both values compare false either way and
// keep the reply's order.
bool modelOrder(const JSON& a, const JSON& b, Measure measure) {
    const double va = measureValue(measure, a);
    const double vb = measureValue(measure, b);
    if (va != vb)
        return va > vb;
    return measureValue(Measure::tokens, a) > measureValue(Measure::tokens, b);
}

// Takes only the reply's own list; models named just in "daily" are added by usageModels, not
// here.
JSONArray ringModels(const JSON& reply, Measure measure) {
    JSONArray models = readList(reply.member(modelsKey));
    std::stable_sort(models.begin(), models.end(),
                     [measure](const JSON& a, const JSON& b) { return modelOrder(a, b, measure); });
    return models;
}

QString ringTitle(const JSON& reply) {
    return readText(reply.member(QStringLiteral("by"))) == QLatin1String("level")
               ? QStringLiteral("Where it went")
               : QStringLiteral("By model");
}

QString ringNoun(const JSON& reply) {
    return readText(reply.member(QStringLiteral("by"))) == QLatin1String("level") ? QStringLiteral("kind")
                                                                                  : QStringLiteral("model");
}

// 20 days or more, 7 to 19, and fewer than 7, with 0 in the last group.
QString activeDaysWording(int active) {
    if (active >= 20)
        return QStringLiteral("Hardly a day off");
    if (active >= 7)
        return QStringLiteral("A steady rhythm");
    return QStringLiteral("Finding its feet");
}

} // namespace nolvar::usage
