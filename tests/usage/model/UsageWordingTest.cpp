// The wording of usage figures, rounding edges included, and the same texts under German and French locales
// (C library and Qt defaults alike): no figure depends on the user's locale.

#include "usage/model/UsageWording.h"
#include "usage/model/ChartGeometry.h"

#include <QLocale>

#include <clocale>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::usage;

namespace {

// Checks usage texts by building a table of computed and expected wordings and comparing the pairs
// one by one. The table is made anew on each run, so its texts are worked out under the locale
// then in force: once with the locale left alone, then again after the C library and Qt have been
// switched to German and French. Both settings belong to the whole process, so the locale test
// puts them back at its end. The change against last month and the rounding to whole numbers have
// cases of their own.
const double infinity = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// The computed text is stored when the row is built, not when it is compared, so a row only speaks
// for the locale in force at that moment.
struct Row {
    QString got;
    QString want;
};

// Every case of the wording, so the same table runs under each locale.
std::vector<Row> wordingTable() {
    // The grouped numbers round halves to even (2.5 gives 2, 3.5 gives 4), and -0.4 loses its sign
    // with its digits. The word counts fit 400 words to a page and 120,000 to a novel: 119,999 is
    // still about 300 pages, 186,000 is 1.55 and reads 1.6 novels. For 1e300 words only the first
    // six and last seven characters are compared, which leaves the long number out and two spaces
    // in the middle. A share of 0.005 is "1%" as a percentage but "<1%" as a limit label, which
    // keeps "<1%" for anything above zero and below 0.01.
    return {
        {groupedNumber(1234567.6), "1,234,568"},
        {groupedNumber(2.5), "2"},
        {groupedNumber(3.5), "4"},
        {groupedNumber(-1234.4), "-1,234"},
        {groupedNumber(-0.4), "0"},
        {groupedNumber(999), "999"},
        {groupedNumber(1000), "1,000"},
        {groupedNumber(1e20), "100,000,000,000,000,000,000"},
        {groupedNumber(notANumber), "0"},
        {groupedNumber(infinity), "0"},
        {twoSignificant(0), "0"},
        {twoSignificant(0.0123), "0.012"},
        {twoSignificant(0.5), "0.5"},
        {twoSignificant(0.999), "1.0"},
        {twoSignificant(0.0000123), "1.2e-05"},
        {twoSignificant(0.00001), "1e-05"},
        {twoSignificant(0.000149), "0.00015"},
        {twoSignificant(-0.0456), "-0.046"},
        {figureText(Measure::usd, 0.0042), "$0.0042"},
        {figureText(Measure::usd, 0.5), "$0.5000"},
        {figureText(Measure::usd, 1), "$1.00"},
        {figureText(Measure::usd, 12.5), "$12.50"},
        {figureText(Measure::usd, 0), "$0.00"},
        {figureText(Measure::usd, 0.99999), "$1.0000"},
        {figureText(Measure::usd, -1.5), "$-1.50"},
        {figureText(Measure::usd, 1234.567), "$1234.57"},
        {figureText(Measure::usd, notANumber), "$0.00"},
        {figureText(Measure::tokens, 1234567), "1,234,567"},
        {figureText(Measure::calls, 0), "0"},
        {compactFigureText(Measure::usd, 0.0123), "$0.012"},
        {compactFigureText(Measure::usd, 0.999), "$1.0"},
        {compactFigureText(Measure::usd, 1500), "$1.5K"},
        {compactFigureText(Measure::usd, 0), "$0"},
        {compactFigureText(Measure::tokens, 1234567), "1.2M"},
        {compactFigureText(Measure::calls, 950), "950"},
        {amountText(Measure::calls, 1), "1 request"},
        {amountText(Measure::calls, 0), "0 requests"},
        {amountText(Measure::tokens, 1234), "1,234 tokens"},
        {amountText(Measure::usd, 0.04), "$0.0400"},
        {requestsText(JSON::parse(QByteArray(R"({"calls": 1})"))), "1 request"},
        {requestsText(JSON::parse(QByteArray(R"({"calls": 2345, "errors": 12})"))),
         "2,345 requests, 12 failed"},
        {requestsText(JSON::parse(QByteArray(R"({"calls": 3, "errors": 0})"))), "3 requests"},
        {requestsText(JSON::parse(QByteArray(R"([1])"))), "0 requests"},
        {wordsText(100), "a few lines"},
        {wordsText(199), "a few lines"},
        {wordsText(200), "about a page"},
        {wordsText(800), "about 2 pages"},
        {wordsText(119999), "about 300 pages"},
        {wordsText(120000), "about 1.0 novels"},
        {wordsText(186000), "about 1.6 novels"},
        {wordsText(1260000), "about 11 novels"},
        {wordsText(infinity), "a few lines"},
        {wordsText(1e300).left(6) + wordsText(1e300).right(7), "about  novels"},
        {percentText(0.37), "37%"},
        {percentText(0.005), "1%"},
        {percentText(0.0049), "0%"},
        {percentText(1e30), "0%"},
        {percentText(notANumber), "0%"},
        {limitLabel(0), "0%"},
        {limitLabel(0.004), "<1%"},
        {limitLabel(0.005), "<1%"},
        {limitLabel(0.01), "1%"},
        {limitLabel(0.125), "13%"},
        {limitLabel(0.995), "100%"},
        {limitLabel(1.7), "100%"},
        {limitLabel(-0.5), "0%"},
        {limitLabel(notANumber), "0%"},
    };
}

// The argument is printed with each mismatch, the only way to tell which locale a failing row ran
// under. A mismatch does not end the loop, so one run shows all the rows that differ.
void expectTable(const char* where) {
    for (const Row& row : wordingTable())
        EXPECT_EQ(row.got, row.want) << where;
}

} // namespace

// The baseline run: no locale is switched first, so a row failing here points at the wording
// itself and not at a locale.
TEST(UsageWording, Figures) {
    expectTable("C locale");
}

// Without two positive, finite amounts there is no comparison. Otherwise small changes read as a
// percentage and, from double on, as a factor.
TEST(UsageWording, ChangeOnLastMonth) {
    struct Case {
        double now;
        double last;
        std::optional<Change> want;
    };
    // The true minus sign, U+2212. An ASCII hyphen in the text would not compare equal.
    const QString minus = QString(QChar(0x2212));
    // The multiplication sign, U+00D7, not the letter x.
    const QString times = QString(QChar(0x00D7));
    // 99.4 against 100 is down 0.6 percent and rounds to 1%, while 100.4 rounds to nothing and
    // reads "Same". 100.5 also reads "Same": the double nearest to 1.005 lies just below it. 199
    // is the last whole step worded as a percentage, 200 the first as a factor, and at 10.5 times
    // the decimal is dropped, giving 11. In the last case both amounts are valid but their
    // quotient is too large for a double.
    const Case cases[] = {
        {100, 0, std::nullopt},
        {0, 100, std::nullopt},
        {-5, 100, std::nullopt},
        {100, notANumber, std::nullopt},
        {100, 100, Change{Direction::same, "Same", "Same as last month"}},
        {100.4, 100, Change{Direction::same, "Same", "Same as last month"}},
        {99.4, 100, Change{Direction::down, minus + "1%", minus + "1% on last month"}},
        {100.6, 100, Change{Direction::up, "+1%", "+1% on last month"}},
        {100.5, 100, Change{Direction::same, "Same", "Same as last month"}},
        {199, 100, Change{Direction::up, "+99%", "+99% on last month"}},
        {112, 100, Change{Direction::up, "+12%", "+12% on last month"}},
        {50, 100, Change{Direction::down, minus + "50%", minus + "50% on last month"}},
        {200, 100, Change{Direction::up, "2.0" + times, "2.0" + times + " last month"}},
        {240, 100, Change{Direction::up, "2.4" + times, "2.4" + times + " last month"}},
        {1050, 100, Change{Direction::up, "11" + times, "11" + times + " last month"}},
        {1200, 100, Change{Direction::up, "12" + times, "12" + times + " last month"}},
        {1e308, 1e-308, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(changeOnLastMonth(c.now, c.last), c.want) << c.now << " / " << c.last;
}

TEST(UsageWording, RoundedWholeIsCheckedBeforeConverting) {
    EXPECT_EQ(roundedWhole(2.5), 3);
    EXPECT_EQ(roundedWhole(-2.5), -3);
    EXPECT_EQ(roundedWhole(notANumber), std::nullopt);
    EXPECT_EQ(roundedWhole(infinity), std::nullopt);
    EXPECT_EQ(roundedWhole(-infinity), std::nullopt);
    // Just above the largest qint64, which is about 9.22e18.
    EXPECT_EQ(roundedWhole(9.3e18), std::nullopt);
    // Minus two to the 63rd is exact as a double and is the lowest qint64, so the range check has
    // to let it through.
    EXPECT_EQ(roundedWhole(-9223372036854775808.0), std::numeric_limits<qint64>::min());
}

// The same table under the German and French locales, for the C library and for Qt's default locale. The
// locales are generated on this machine when missing (localedef); Qt's default is changed either way.
TEST(UsageWording, NoLocaleChangesAFigure) {
    // Copied into a string of its own, because later setlocale calls may overwrite the text the
    // returned pointer leads to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
        // When the locale is not installed, setlocale returns null and changes nothing. The table
        // still runs then, with Qt's default switched.
        const bool c = std::setlocale(LC_ALL, name) != nullptr;
        // The first five characters, "de_DE" or "fr_FR", are the language and country without the
        // encoding.
        QLocale::setDefault(QLocale(QString::fromLatin1(name).left(5)));
        if (c) {
            // The locale really is in force: the C library writes a decimal comma.
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
            EXPECT_STREQ(buffer, "1,5") << name;
        }
        expectTable(name);
        // The table holds no change texts, so one with a decimal is checked here: a locale's comma
        // would make it "2,4". The result can be read without a check, as 240 against 100 has a
        // value.
        EXPECT_EQ(changeOnLastMonth(240, 100)->shortText, QString("2.4") + QChar(0x00D7)) << name;
    }
    // The checks above do not end the test when they fail, so this is reached and later tests in
    // the process do not inherit French.
    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(QLocale::c());
}
