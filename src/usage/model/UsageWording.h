#pragma once

#include "client/JSON.h"
#include "usage/model/Measure.h"

#include <QString>

#include <optional>

namespace nolvar::usage {

// The wording of usage figures: British grouping and "$" money whatever the user's locale. No function goes
// through the C library's locale-dependent formatting, and none converts a double to an integer unchecked.
// A value that is not finite is worded as 0.

// The whole number nearest to x with halves away from zero, when it fits in 64 bits.
std::optional<qint64> roundedWhole(double x);
// x rounded half to even, with "," between groups of three digits: 1,234,568.
QString groupedNumber(double x);
// Two significant digits, then the shortest decimal that reads back the same: 0.012, 1.0, 1.2e-05.
QString twoSignificant(double x);
// "$12.50", "$0.0042" (four decimals strictly between 0 and 1); grouped whole numbers for counts.
QString figureText(Measure measure, double x);
// "$0.012", "$1.5K"; compactCount for counts.
QString compactFigureText(Measure measure, double x);
// "$12.50", "1,234 tokens", "1 request".
QString amountText(Measure measure, double x);
// "2,345 requests, 12 failed".
QString requestsText(const JSON& record);
// Tokens as reading matter: "a few lines", "about a page", "about 2 pages", "about 1.4 novels".
QString wordsText(double tokens);
// A whole percentage, halves away from zero: "37%"; "0%" when it cannot be worded (beyond 64 bits).
QString percentText(double fraction);

enum class Direction { up, down, same };
struct Change {
    Direction direction = Direction::same;
    QString shortText;
    QString fullText;
    friend bool operator==(const Change&, const Change&) = default;
};
// How this month compares with last month; none unless both are above 0.
std::optional<Change> changeOnLastMonth(double now, double last);

// The text of a number with `decimals` fixed decimals, "." as the point, in any locale.
QString fixedText(double x, int decimals);

} // namespace nolvar::usage
