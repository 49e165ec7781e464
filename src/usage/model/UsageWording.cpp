/*
 * Turns usage numbers into the texts shown to people: amounts, compact figures, percentages,
 * reading-size comparisons and the change on last month. Most functions first replace a non-finite
 * input with 0, then format through std::to_chars, whose output does not depend on the locale.
 * figureText, compactFigureText and amountText choose the form by measure, and the other functions
 * build on the same small helpers.
 */
#include "usage/model/UsageWording.h"

#include "client/Reading.h"
#include "design/wording/Format.h"

#include <charconv>
#include <cmath>
#include <string>

namespace nolvar::usage {

namespace {

double finiteOrZero(double x) {
    return std::isfinite(x) ? x : 0.0;
}

QString fromChars(const char* begin, const char* end) {
    return QString::fromLatin1(begin, qsizetype(end - begin));
}

// The shortest text of x that reads back as x, in plain decimals with at least one fraction digit, or in
// exponent form (two or more exponent digits) below 0.0001 in magnitude.
QString shortestText(double x) {
    // Room for the largest double in plain decimals, which has 309 digits, plus a sign.
    char buffer[400];
    if (x != 0 && std::abs(x) < 1e-4) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
        return fromChars(buffer, r.ptr);
    }
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
    QString text = fromChars(buffer, r.ptr);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString plainWhole(double rounded) {
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 0);
    return fromChars(buffer, r.ptr);
}

} // namespace

std::optional<qint64> roundedWhole(double x) {
    if (!std::isfinite(x))
        return std::nullopt;
    const double r = std::round(x);
    // The bounds are -2^63 and 2^63, both exact as doubles. The upper one is excluded because
    // qint64 ends one below it, and converting a value out of range is undefined.
    if (r < -9223372036854775808.0 || r >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(r);
}

QString fixedText(double x, int decimals) {
    char buffer[400];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, finiteOrZero(x), std::chars_format::fixed, decimals);
    return fromChars(buffer, r.ptr);
}

QString groupedNumber(double x) {
    // Half to even, as a number formatter rounds; done on the double, so no size limits the wording.
    double r = std::nearbyint(finiteOrZero(x));
    if (r == 0)
        r = 0; // no "-0"
    QString digits = plainWhole(r);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    // Works from the right so earlier insertions do not shift later positions: 1234567 becomes
    // 1234,567 and then 1,234,567. Stopping at 0 keeps 123 from gaining a leading comma.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString twoSignificant(double x) {
    x = finiteOrZero(x);
    if (x == 0)
        return QStringLiteral("0");
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, 1);
    double back = 0;
    const auto read = std::from_chars(buffer, written.ptr, back);
    // Rounding up near the largest double gives a number too big to read back, so the unrounded
    // value is written instead.
    if (read.ec != std::errc() || !std::isfinite(back))
        return shortestText(x);
    return shortestText(back);
}

QString figureText(Measure measure, double x) {
    x = finiteOrZero(x);
    // Amounts between 0 and 1 get four decimals so small spending stays visible: 0.0123 gives
    // "$0.0123", 12.5 gives "$12.50".
    if (measure == Measure::usd)
        return QLatin1Char('$') + fixedText(x, x > 0 && x < 1 ? 4 : 2);
    return groupedNumber(x);
}

QString compactFigureText(Measure measure, double x) {
    x = finiteOrZero(x);
    // Below 1 a count would lose the cents, so two significant digits are kept: 0.0456 gives
    // "$0.046".
    if (measure == Measure::usd)
        return QLatin1Char('$') + (x >= 1 ? compactCount(x) : twoSignificant(x));
    return compactCount(x);
}

QString amountText(Measure measure, double x) {
    x = finiteOrZero(x);
    switch (measure) {
    case Measure::usd:
        return figureText(measure, x);
    case Measure::tokens:
        return groupedNumber(x) + QStringLiteral(" tokens");
    case Measure::calls:
        break;
    }
    return groupedNumber(x) + (x == 1 ? QStringLiteral(" request") : QStringLiteral(" requests"));
}

QString requestsText(const JSON& record) {
    const double calls = figure(record, QStringLiteral("calls"));
    const double errors = figure(record, QStringLiteral("errors"));
    QString text =
        groupedNumber(calls) + (calls == 1 ? QStringLiteral(" request") : QStringLiteral(" requests"));
    if (errors > 0)
        text += QStringLiteral(", ") + groupedNumber(errors) + QStringLiteral(" failed");
    return text;
}

// Counts 0.75 words per token, 300 words per page and 90000 per novel. 1000 tokens are 750 words
// or 2.5 pages, worded "about 3 pages"; 600000 tokens give "about 5.0 novels". Under 150 words the
// page count rounds to 0 and the text is "a few lines".
QString wordsText(double tokens) {
    const double words = finiteOrZero(tokens) * 0.75;
    if (words >= 90000) {
        const double novels = words / 90000;
        if (novels < 10)
            return QStringLiteral("about ") + fixedText(novels, 1) + QStringLiteral(" novels");
        // From ten novels up the fraction is dropped: 2000000 tokens are 16.67 novels, worded as
        // 17.
        const double whole = std::round(novels);
        return QStringLiteral("about ") + (std::isfinite(whole) ? plainWhole(whole) : QStringLiteral("0")) +
               QStringLiteral(" novels");
    }
    const double pages = std::round(words / 300);
    if (pages >= 2)
        return QStringLiteral("about ") + groupedNumber(pages) + QStringLiteral(" pages");
    if (pages == 1)
        return QStringLiteral("about a page");
    return QStringLiteral("a few lines");
}

// 0.256 gives "26%"; a value roundedWhole cannot hold, NaN included, gives "0%".
QString percentText(double fraction) {
    const auto whole = roundedWhole(fraction * 100);
    return QString::number(whole.value_or(0)) + QLatin1Char('%');
}

// Compares only two positive, finite amounts, so a month without usage on either side gives no
// change. From double upwards it words a multiple, below that a percentage: 300 against 100 is
// "3.0×", 112 against 100 is "+12%", and 75 against 100 is a 25% drop.
std::optional<Change> changeOnLastMonth(double now, double last) {
    if (!(last > 0) || !(now > 0) || !std::isfinite(now) || !std::isfinite(last))
        return std::nullopt;
    const double r = now / last;
    // Dividing by a very small `last` can overflow.
    if (!std::isfinite(r))
        return std::nullopt;
    if (r >= 2) {
        const QString number = r >= 10 ? plainWhole(std::round(r)) : fixedText(r, 1);
        const QString shortText = number + QChar(0x00D7);
        return Change{Direction::up, shortText, shortText + QStringLiteral(" last month")};
    }
    const double k = std::round((r - 1) * 100);
    // Tested after rounding, so 1004 against 1000, a rise of 0.4%, also counts as the same.
    if (k == 0)
        return Change{Direction::same, QStringLiteral("Same"), QStringLiteral("Same as last month")};
    // The sign is written separately, as a true minus sign for a drop, so the number itself is
    // made positive first.
    const QString shortText =
        (k > 0 ? QStringLiteral("+") : QString(QChar(0x2212))) + plainWhole(std::abs(k)) + QLatin1Char('%');
    return Change{k > 0 ? Direction::up : Direction::down, shortText,
                  shortText + QStringLiteral(" on last month")};
}

} // namespace nolvar::usage
