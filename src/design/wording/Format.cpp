/*
 * Turns dates, clock times, counts, weekday sets and names into short display text, and reads day
 * keys and typed times back. Day keys are texts such as "2024-03-05"; every function that works on
 * one parses it through dateFromDayKey, which pins the day to 12:00 UTC so that day arithmetic
 * never meets a clock change. Unreadable input raises no error: depending on the function it comes
 * back unchanged, as empty text, as no value or as 0. Functions that need the current time, a zone
 * or a random source mostly take it as an argument; todayKey and msToMidnight use the system zone.
 */
#include "design/wording/Format.h"

#include "design/wording/NumberText.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace nolvar {

namespace {

// Day and month names come from this fixed locale, so they stay English whatever the system
// language is.
const QLocale& britishEnglish() {
    static const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    return locale;
}

const QTimeZone& utc() {
    static const QTimeZone zone = QTimeZone::utc();
    return zone;
}

std::optional<qint64> readInteger(QStringView text) {
    return readWholeNumber(text);
}

// The pieces of `text` between separators, empty pieces dropped, that read as integers.
std::vector<qint64> integerPieces(QStringView text, QChar separator) {
    std::vector<qint64> numbers;
    for (const QStringView piece : text.split(separator, Qt::SkipEmptyParts)) {
        if (const auto n = readInteger(piece))
            numbers.push_back(*n);
    }
    return numbers;
}

QString twoDigits(qint64 a, qint64 b) {
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(a), static_cast<long long>(b));
}

QString formatDate(const QDate& date, const QString& pattern) {
    return britishEnglish().toString(date, pattern);
}

QString withoutCommas(QString text) {
    return text.remove(QLatin1Char(','));
}

// Whole days from `key` to `today`, both read as 12:00 UTC; none when either is no day key.
std::optional<qint64> daysBetween(const QString& key, const QString& today) {
    const auto day = dateFromDayKey(key);
    const auto now = dateFromDayKey(today);
    if (!day || !now)
        return std::nullopt;
    // Positive when `key` lies before `today`. Both ends are noon UTC, so the difference is an
    // exact multiple of 86400: from 2024-03-04 to 2024-03-06 it is 172800 seconds, giving 2.
    const double seconds = double(day->secsTo(*now));
    return qint64(std::round(seconds / 86400.0)); // round half away from zero
}

} // namespace

// The calendar day depends on `zone`: 23:30 UTC on 5 March is already "2024-03-06" in a zone one
// hour ahead. Zero padding keeps month and day at two digits, the form dayLabel relies on when it
// compares the first four characters as the year.
QString dayKey(const QDateTime& instant, const QTimeZone& zone) {
    const QDate d = instant.toTimeZone(zone).date();
    return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
}

QString todayKey(const QDateTime& now) {
    return dayKey(now, QTimeZone::systemTimeZone());
}

// Uses the same system zone as todayKey, so the wait ends when that key changes. The target is the
// next local midnight as a real instant, which makes a day with a clock change come out shorter or
// longer than 24 hours. The result is at least 1, so a caller never gets a zero or negative wait.
qint64 msToMidnight(const QDateTime& now) {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime local = now.toTimeZone(zone);
    return std::max<qint64>(1, local.msecsTo(QDateTime(local.date().addDays(1), QTime(0, 0), zone)));
}

std::optional<QDateTime> dateFromDayKey(const QString& text) {
    // Only the first ten characters count, so a full timestamp such as "2024-03-05T09:30" reads as
    // its date part.
    const std::vector<qint64> parts = integerPieces(QStringView(text).left(10), QLatin1Char('-'));
    // Pieces that are not integers have been dropped by now, so the count also rejects keys with
    // an unreadable part.
    if (parts.size() != 3)
        return std::nullopt;
    for (const qint64 p : parts) {
        // Guards the narrowing to int below. Only the upper end needs a test, because splitting at
        // '-' leaves no minus sign in a piece.
        if (p > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    // Out-of-range months and days give no value rather than rolling over.
    const QDate date(static_cast<int>(parts[0]), static_cast<int>(parts[1]), static_cast<int>(parts[2]));
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(12, 0), utc());
}

// Adds whole 86400-second days in UTC, which has no clock changes, so noon stays noon:
// "2024-02-28" shifted by 2 gives "2024-03-01". Negative `days` go back. An unreadable key is
// returned as it came.
QString shiftDayKey(const QString& key, qint64 days) {
    const auto date = dateFromDayKey(key);
    if (!date)
        return key;
    return dayKey(date->addSecs(days * 86400), utc());
}

// Picks the wording from the signed distance in days, where positive means past. If either key is
// unreadable, `key` itself is the label.
QString dayLabel(const QString& key, const QString& today) {
    const auto n = daysBetween(key, today);
    if (!n)
        return key;
    if (*n == 0)
        return QStringLiteral("Today");
    if (*n == 1)
        return QStringLiteral("Yesterday");
    if (*n == -1)
        return QStringLiteral("Tomorrow");
    // daysBetween has already parsed this key, so the value is present here.
    const QDate date = dateFromDayKey(key)->date();
    // A bare weekday name is used only for the past 2 to 6 days. Seven days back would carry the
    // same name as today, and future days beyond tomorrow also get a full date.
    if (*n >= 2 && *n <= 6)
        return formatDate(date, QStringLiteral("dddd"));
    const bool sameYear = key.left(4) == today.left(4);
    return withoutCommas(
        formatDate(date, sameYear ? QStringLiteral("dddd d MMMM") : QStringLiteral("dddd d MMMM yyyy")));
}

// Keeps the three relative words of dayLabel but replaces its bare weekday names with a dated
// form, so a day three days ago reads like "Mon 4 Mar" instead of "Monday".
QString shortDayLabel(const QString& key, const QString& today) {
    const QString label = dayLabel(key, today);
    if (label == QLatin1String("Today") || label == QLatin1String("Tomorrow") ||
        label == QLatin1String("Yesterday"))
        return label;
    const auto date = dateFromDayKey(key);
    if (!date || !dateFromDayKey(today))
        return key;
    const bool sameYear = key.left(4) == today.left(4);
    return withoutCommas(
        formatDate(date->date(), sameYear ? QStringLiteral("ddd d MMM") : QStringLiteral("ddd d MMM yyyy")));
}

QString dayMonthText(const QString& key) {
    const auto date = dateFromDayKey(key);
    if (!date)
        return key;
    return formatDate(date->date(), QStringLiteral("d MMM"));
}

QString dayMonthTextOfDate(const QDateTime& instant, const QTimeZone& zone) {
    return formatDate(instant.toTimeZone(zone).date(), QStringLiteral("d MMM"));
}

QString clockText(const QDateTime& instant, const QTimeZone& zone) {
    const QTime t = instant.toTimeZone(zone).time();
    return twoDigits(t.hour(), t.minute());
}

// Copies the first "HH:mm" after a 'T' exactly as written, with no zone conversion:
// "2024-03-05T09:30:00Z" gives "09:30". Text without such a part gives an empty string.
QString clockFromISO(const QString& iso) {
    static const QRegularExpression pattern(QStringLiteral("T(\\d{2}:\\d{2})"));
    const QRegularExpressionMatch m = pattern.match(iso);
    return m.hasMatch() ? m.captured(1) : QString();
}

// An empty or unknown zone id gives an empty string, so the caller has to be ready to show no
// clock.
QString zoneClockText(const QString& zoneId, const QDateTime& instant) {
    if (zoneId.isEmpty())
        return {};
    const QTimeZone zone(zoneId.toUtf8());
    if (!zone.isValid())
        return {};
    return britishEnglish().toString(instant.toTimeZone(zone), QStringLiteral("HH:mm"));
}

// Has three outcomes callers must tell apart: an empty string for blank input, no value for text
// that is not a time, and "HH:mm" for a valid time. Accepted forms include "930", "9:30", "9.30",
// "9h30", "14h" and "5:30 pm".
std::optional<QString> parseTypedTime(const QString& typed) {
    QString text = typed.toLower();
    text.remove(QLatin1Char(' '));
    if (text.isEmpty())
        return QString();

    // Left empty when no suffix was typed, which means the 24-hour clock; otherwise true for pm
    // and false for am.
    std::optional<bool> afternoon;
    for (const char* suffix : {"am", "pm", "a", "p"}) {
        const QLatin1String s(suffix);
        if (text.endsWith(s)) {
            afternoon = suffix[0] == 'p';
            text.chop(s.size());
            // Stops after one suffix, so a second one stays in the text instead of being stripped
            // as well.
            break;
        }
    }
    // Needed for compact forms: "1430h" becomes "1430" and is split by length below, whereas the
    // separator branch would reject a four-character hour.
    if (text.endsWith(QLatin1Char('h')))
        text.chop(1);

    qint64 hours = 0;
    qint64 minutes = 0;
    // Three or four digits without a separator: the last two are minutes and the rest hours, so
    // "930" is 9 and 30, and "1430" is 14 and 30. Shorter text such as "14" goes to the other
    // branch as hours alone.
    if ((text.size() == 3 || text.size() == 4) && readInteger(text)) {
        const auto h = readInteger(QStringView(text).left(text.size() - 2));
        const auto m = readInteger(QStringView(text).right(2));
        if (!h || !m)
            return std::nullopt;
        hours = *h;
        minutes = *m;
    } else {
        static const QRegularExpression separators(QStringLiteral("[:h.]"));
        const QStringList pieces = text.split(separators, Qt::SkipEmptyParts);
        if (pieces.isEmpty() || pieces.size() > 2)
            return std::nullopt;
        const auto h = readInteger(pieces[0]);
        if (!h || pieces[0].size() > 2)
            return std::nullopt;
        hours = *h;
        if (pieces.size() == 2) {
            const auto m = readInteger(pieces[1]);
            // Minutes need exactly two characters, so "9:5" is refused rather than guessed to be
            // 9:05 or 9:50.
            if (!m || pieces[1].size() != 2)
                return std::nullopt;
            minutes = *m;
        }
    }

    if (afternoon) {
        if (hours < 1 || hours > 12)
            return std::nullopt;
        // On the 12-hour clock 12 stands for the start of the half day. Setting it to 0 before
        // adding 12 turns 12 am into 00 and 12 pm into 12, while 5 pm becomes 17.
        if (hours == 12)
            hours = 0;
        if (*afternoon)
            hours += 12;
    } else if (hours < 0 || hours > 23) {
        return std::nullopt;
    }
    if (minutes < 0 || minutes > 59)
        return std::nullopt;
    return twoDigits(hours, minutes);
}

// Reads "14:30" as 14 * 60 + 30 = 870. Text without exactly two integer parts gives 0, the same
// result as midnight, so callers cannot tell the two apart.
qint64 minutesFromClock(const QString& clock) {
    const std::vector<qint64> parts = integerPieces(clock, QLatin1Char(':'));
    if (parts.size() != 2)
        return 0;
    qint64 product = 0;
    qint64 sum = 0;
    if (__builtin_mul_overflow(parts[0], qint64(60), &product) ||
        __builtin_add_overflow(product, parts[1], &sum))
        return 0; // beyond what a clock text can mean
    return sum;
}

// From 60 minutes on, the remainder follows the hours without its own unit and is left out when
// zero: 45 gives "45 min", 60 gives "1 h" and 90 gives "1 h 30".
QString durationText(qint64 minutes) {
    if (minutes > 59) {
        const qint64 rest = minutes % 60;
        QString text = QString::number(minutes / 60) + QStringLiteral(" h");
        if (rest != 0)
            text += QLatin1Char(' ') + QString::number(rest);
        return text;
    }
    return QString::number(minutes) + QStringLiteral(" min");
}

// Measures elapsed seconds, not calendar days, so 25 hours ago is "1 day ago". From seven days on
// it switches to the date in `zone`, the only place where `zone` matters. A missing or invalid
// instant gives an empty string.
QString agoText(const std::optional<QDateTime>& instant, const QDateTime& now, const QTimeZone& zone) {
    if (!instant || !instant->isValid())
        return {};
    const qint64 s = instant->msecsTo(now) / 1000; // truncated towards zero
    // Instants after `now` give a negative count and also end up here.
    if (s < 60)
        return QStringLiteral("just now");
    if (s < 3600)
        return QString::number(s / 60) + QStringLiteral(" min ago");
    if (s < 86400)
        return QString::number(s / 3600) + QStringLiteral(" h ago");
    if (s < 172800)
        return QStringLiteral("1 day ago");
    if (s < 604800)
        return QString::number(s / 86400) + QStringLiteral(" days ago");
    return dayMonthTextOfDate(*instant, zone);
}

namespace {

// A number with at most one fraction digit, rounded half to even on its shortest decimal form, without
// grouping and without a trailing zero; as a number formatter of the "en_GB" locale writes it.
QString oneDecimal(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    char buffer[400];
    // Writes the shortest decimal digits that read back as the same double, and the rounding below
    // works on those. 0.35 is therefore a true tie, although its binary value lies slightly under
    // it. The buffer has room for the longest fixed form of a double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.erase(0, 1);
    }
    std::string whole = text;
    std::string fraction;
    if (const auto dot = text.find('.'); dot != std::string::npos) {
        whole = text.substr(0, dot);
        fraction = text.substr(dot + 1);
    }
    // Digits kept: the whole part and one fraction digit.
    std::string digits = whole + (fraction.empty() ? std::string("0") : fraction.substr(0, 1));
    const std::string dropped = fraction.size() > 1 ? fraction.substr(1) : std::string();
    bool up = false;
    if (!dropped.empty()) {
        if (dropped[0] > '5')
            up = true;
        else if (dropped[0] == '5')
            up = dropped.find_first_not_of('0', 1) != std::string::npos || (digits.back() - '0') % 2 == 1;
    }
    if (up) {
        // Carries through trailing nines. For 9.96 the kept digits are "99"; both turn to 0 and a
        // 1 goes in front, giving "100", which is written as "10".
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits[std::size_t(i)] == '9') {
            digits[std::size_t(i)] = '0';
            --i;
        }
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[std::size_t(i)];
    }
    std::string out = digits.substr(0, digits.size() - 1);
    if (digits.back() != '0')
        out += std::string(".") + digits.back();
    return (negative ? QStringLiteral("-") : QString()) + QString::fromStdString(out);
}

} // namespace

// The unit follows the absolute value, so negative counts scale too: -1500 gives "-1.5K". Ties
// round to even, so 1250 gives "1.2K".
QString compactCount(double value) {
    const double magnitude = std::abs(value);
    if (magnitude >= 1e9)
        return oneDecimal(value / 1e9) + QLatin1Char('B');
    if (magnitude >= 1e6)
        return oneDecimal(value / 1e6) + QLatin1Char('M');
    if (magnitude >= 1000)
        return oneDecimal(value / 1000) + QLatin1Char('K');
    return oneDecimal(value);
}

// Takes comma-separated day numbers with 0 for Sunday. Unreadable, out-of-range and repeated
// entries are ignored, and if none remain the result is empty. Only the exact language "fr"
// selects French; any other value gives English.
QString weekdaysText(const QString& set, const QString& language) {
    QList<int> days;
    for (const QStringView piece : QStringView(set).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto n = readInteger(piece);
        if (n && *n >= 0 && *n <= 6 && !days.contains(int(*n)))
            days.append(int(*n));
    }
    if (days.isEmpty())
        return {};
    // Sorting after removing duplicates gives one form per set, so "6,0,6" becomes "0,6" and
    // matches the weekend case below.
    std::sort(days.begin(), days.end());
    const bool french = language == QLatin1String("fr");
    QStringList joined;
    for (int d : days)
        joined.append(QString::number(d));
    const QString key = joined.join(QLatin1Char(','));
    if (key == QLatin1String("0,1,2,3,4,5,6"))
        return french ? QStringLiteral("Tous les jours") : QStringLiteral("Every day");
    if (key == QLatin1String("1,2,3,4,5"))
        return french ? QStringLiteral("En semaine") : QStringLiteral("Weekdays");
    if (key == QLatin1String("0,6"))
        return french ? QStringLiteral("Le week-end") : QStringLiteral("Weekends");

    static const char* const english[] = {"Sundays",   "Mondays", "Tuesdays", "Wednesdays",
                                          "Thursdays", "Fridays", "Saturdays"};
    static const char* const frenchNames[] = {"dimanche", "lundi",    "mardi", "mercredi",
                                              "jeudi",    "vendredi", "samedi"};
    QStringList items;
    // Lists the days from Monday with Sunday last, unlike the sorted numbers; the name tables are
    // still indexed with 0 for Sunday.
    for (int d : {1, 2, 3, 4, 5, 6, 0}) {
        if (!days.contains(d))
            continue;
        items.append(french ? QStringLiteral("le ") + QString::fromLatin1(frenchNames[d])
                            : QString::fromLatin1(english[d]));
    }
    QString text;
    if (items.size() == 1) {
        text = items.first();
    } else {
        // The last item is taken out first, so the size tested below counts the items before the
        // conjunction. "1,3" gives "Mondays and Wednesdays", "1,3,5" gives "Mondays, Wednesdays,
        // and Fridays", and French uses " et " without a comma.
        const QString last = items.takeLast();
        const QString conjunction =
            french ? QStringLiteral(" et ")
                   : (items.size() == 1 ? QStringLiteral(" and ") : QStringLiteral(", and "));
        text = items.join(QStringLiteral(", ")) + conjunction + last;
    }
    // Capitalises the French "le"; English names already start with a capital. The text cannot be
    // empty here because at least one valid day remains.
    text[0] = text[0].toUpper();
    return text;
}

// Builds the candidate lines, with {n} as the place for the name that fillGreeting fills. A first
// visit gets its own fixed set and ignores the time; otherwise the general lines are joined by
// ones for the local hour and, on some days, the weekday. The list is never empty, which greeting
// needs for its random index.
QStringList greetingPool(bool firstVisit, const QDateTime& now, const QTimeZone& zone) {
    if (firstVisit)
        return {QStringLiteral("Hey {n}!"), QStringLiteral("Nice to meet you, {n}"),
                QStringLiteral("Glad you're here, {n}")};
    const QDateTime local = now.toTimeZone(zone);
    const int hour = local.time().hour();
    const int weekday = local.date().dayOfWeek() % 7; // 0 for Sunday
    QStringList pool = {QStringLiteral("Hey {n}!"),
                        QStringLiteral("Welcome back, {n}"),
                        QStringLiteral("Nice to see you, {n}"),
                        QStringLiteral("Ready when you are, {n}"),
                        QStringLiteral("What's next, {n}?"),
                        QStringLiteral("Good to have you back, {n}")};
    if (hour >= 5 && hour <= 11)
        pool << QStringLiteral("Good morning, {n}") << QStringLiteral("Morning, {n}");
    else if (hour >= 12 && hour <= 17)
        pool << QStringLiteral("Good afternoon, {n}");
    else if (hour >= 18 && hour <= 21)
        pool << QStringLiteral("Good evening, {n}");
    else
        pool << QStringLiteral("Good evening, {n}") << QStringLiteral("Working late, {n}?")
             << QStringLiteral("Still at it, {n}?");
    switch (weekday) {
    case 0:
        pool << QStringLiteral("Working on a Sunday, {n}?");
        break;
    case 1:
        pool << QStringLiteral("A fresh week, {n}");
        break;
    case 5:
        pool << QStringLiteral("Happy Friday, {n}!");
        break;
    case 6:
        pool << QStringLiteral("Working on a Saturday, {n}?");
        break;
    default:
        break;
    }
    return pool;
}

// Uses only the first word of `name`. With a blank name the placeholder is cut out along with what
// leads up to it, so "What's next, {n}?" becomes "What's next?".
QString fillGreeting(const QString& line, const QString& name) {
    const QStringList pieces = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString first = pieces.isEmpty() ? QString() : pieces.first();
    QString text = line;
    if (!first.isEmpty())
        return text.replace(QStringLiteral("{n}"), first);
    // Must run before the plain-space form; the other way round, "Welcome back, {n}" would keep
    // its comma.
    text.remove(QStringLiteral(", {n}"));
    text.remove(QStringLiteral(" {n}"));
    return text == QLatin1String("Hey!") ? QStringLiteral("Hey there!") : text;
}

// Passing a seeded generator makes the choice repeatable; a null pointer selects the system
// generator. The generator is only used, not owned.
QString greeting(const QString& name, bool firstVisit, const QDateTime& now, const QTimeZone& zone,
                 QRandomGenerator* random) {
    const QStringList pool = greetingPool(firstVisit, now, zone);
    QRandomGenerator* source = random ? random : QRandomGenerator::system();
    return fillGreeting(pool.at(int(source->bounded(quint32(pool.size())))), name);
}

// Builds a handle of at most 32 characters from lower-case ASCII letters, digits and hyphens:
// "José Núñez" gives "jose-nunez". A name that has no ASCII letter or digit left after folding
// gives an empty string, so callers must handle that.
QString makeHandle(const QString& name) {
    // Fold case and diacritics: decompose, drop the non-spacing marks, lower-case.
    QString decomposed = name.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    folded = folded.toCaseFolded().toLower();

    QString handle;
    bool pendingSeparator = false;
    // Walks by grapheme, so a character made of several code units counts as one separator and
    // none of its parts is copied alone.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, folded);
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end != -1; end = characters.toNextBoundary()) {
        const QStringView character = QStringView(folded).mid(start, end - start);
        start = end;
        const bool copy =
            character.size() == 1 && character[0].unicode() < 128 && character[0].isLetterOrNumber();
        if (copy) {
            // The hyphen is written only when the next copied character arrives, so a run of other
            // characters becomes one hyphen and leading ones leave none.
            if (pendingSeparator && !handle.isEmpty())
                handle += QLatin1Char('-');
            pendingSeparator = false;
            handle += character[0];
        } else {
            pendingSeparator = true;
        }
    }
    if (pendingSeparator && !handle.isEmpty())
        handle += QLatin1Char('-');
    return handle.left(32);
}

} // namespace nolvar
