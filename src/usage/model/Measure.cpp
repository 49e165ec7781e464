/*
 * Maps each measure to its raw key and display name, and reads its value from a usage record.
 * Readings pass through finiteNumber, which rejects missing and non-finite values, then figure,
 * which turns those into 0, so measureValue gives callers a finite number they can add, compare
 * and sort by.
 */
#include "usage/model/Measure.h"

#include "client/Reading.h"

#include <cmath>

namespace nolvar::usage {

QString rawValue(Measure measure) {
    switch (measure) {
    case Measure::usd:
        return QStringLiteral("usd");
    case Measure::tokens:
        return QStringLiteral("tokens");
    case Measure::calls:
        break;
    }
    return QStringLiteral("calls");
}

// Searches through rawValue, so the two directions cannot drift apart; a new measure must also be
// listed in allMeasures to be found.
std::optional<Measure> measureFromRaw(const QString& raw) {
    for (Measure measure : allMeasures)
        if (rawValue(measure) == raw)
            return measure;
    return std::nullopt;
}

QString measureName(Measure measure) {
    switch (measure) {
    case Measure::usd:
        return QStringLiteral("Spend");
    case Measure::tokens:
        return QStringLiteral("Tokens");
    case Measure::calls:
        break;
    }
    return QStringLiteral("Requests");
}

std::optional<double> finiteNumber(const JSON& record, const QString& key) {
    if (!record.isObject())
        return std::nullopt;
    const std::optional<double> n = readNumber(record.member(key));
    if (!n || !std::isfinite(*n))
        return std::nullopt;
    return n;
}

double figure(const JSON& record, const QString& key) {
    return finiteNumber(record, key).value_or(0.0);
}

double measureValue(Measure measure, const JSON& record) {
    switch (measure) {
    case Measure::usd:
        return figure(record, QStringLiteral("usd"));
    case Measure::calls:
        return figure(record, QStringLiteral("calls"));
    case Measure::tokens:
        break;
    }
    // A present total wins even when it is 0; the sum is used only without one.
    if (const auto tokens = finiteNumber(record, QStringLiteral("tokens")))
        return *tokens;
    const double sum =
        figure(record, QStringLiteral("tokens_in")) + figure(record, QStringLiteral("tokens_out"));
    // Two finite numbers can still add up to infinity.
    return std::isfinite(sum) ? sum : 0.0;
}

} // namespace nolvar::usage
