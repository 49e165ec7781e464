#pragma once

#include "client/JSON.h"

#include <QString>

#include <array>
#include <optional>

namespace nolvar::usage {

// What the usage charts count.
enum class Measure { usd, tokens, calls };

inline constexpr std::array<Measure, 3> allMeasures{Measure::usd, Measure::tokens, Measure::calls};

// "usd", "tokens", "calls".
QString rawValue(Measure measure);
// The measure of that raw text, compared exactly.
std::optional<Measure> measureFromRaw(const QString& raw);
// "Spend", "Tokens", "Requests".
QString measureName(Measure measure);

// The number of `key` in `record`: 0 when the record is no object, the key is missing, or its value does not
// read as a finite number (a text naming infinity counts 0, so no figure is ever unbounded).
double figure(const JSON& record, const QString& key);
// The finite number of `key`, or none.
std::optional<double> finiteNumber(const JSON& record, const QString& key);

// The value of a measure in a usage record: "usd", "calls", or "tokens" (else "tokens_in" + "tokens_out").
double measureValue(Measure measure, const JSON& record);

} // namespace nolvar::usage
