// The usage reply as the dashboard reads it: the lenient reading of figures, the 30 UTC days, the model list
// of the days chart, and the figures of the month (default measure, busiest day, active days, allowances).

#include "usage/model/UsageFigures.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::usage;

namespace {

JSON parseFigures(const char* text) {
    return JSON::parse(QByteArray(text));
}

QString dayOf(const JSON& record) {
    return record.member("day").text();
}

// The clock is fixed, which makes the 30 days run from 15 November to 14 December.
const QDateTime noon = QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);

} // namespace

TEST(UsageFigures, MeasureValuesReadLeniently) {
    struct Case {
        const char* record;
        Measure measure;
        double value;
    };
    // Numbers held as text count and true is 1, but lists, infinities and NaN give 0. For tokens a
    // readable total wins, 90 over 120 + 30; a total such as "many" or "1e400", which no double
    // can hold, falls back to the sum of in and out. A sum that overflows, as 1e308 twice does,
    // gives 0.
    const Case cases[] = {
        {R"({"usd": 1.5})", Measure::usd, 1.5},
        {R"({"usd": "0.25"})", Measure::usd, 0.25},
        {R"({"usd": true})", Measure::usd, 1},
        {R"({"usd": [1]})", Measure::usd, 0},
        {R"({"usd": "inf"})", Measure::usd, 0},
        {R"({"usd": "nan"})", Measure::usd, 0},
        {R"({"calls": "12"})", Measure::calls, 12},
        {R"({"tokens_in": 120, "tokens_out": 30})", Measure::tokens, 150},
        {R"({"tokens": 90, "tokens_in": 120, "tokens_out": 30})", Measure::tokens, 90},
        {R"({"tokens": "many", "tokens_in": 120})", Measure::tokens, 120},
        {R"({"tokens": "1e400", "tokens_in": 7})", Measure::tokens, 7},
        {R"({"tokens_in": 1e308, "tokens_out": 1e308})", Measure::tokens, 0},
        {R"([1, 2])", Measure::calls, 0},
        {R"("text")", Measure::usd, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(measureValue(c.measure, parseFigures(c.record)), c.value) << c.record;
    // The raw name must match exactly; another case gives no measure rather than a guess.
    EXPECT_EQ(measureFromRaw("tokens"), Measure::tokens);
    EXPECT_EQ(measureFromRaw("Tokens"), std::nullopt);
}

TEST(UsageFigures, DaysAreThirtyUTCDaysWithGapsFilled) {
    // The records are out of order, and two lie just outside the window: 14 November is a day too
    // early and 15 December a day too late.
    const JSON reply = parseFigures(R"({"daily": [
        {"day": "2026-12-14", "calls": 3, "tokens": 100},
        {"day": "2026-12-01", "calls": 1},
        {"day": "2026-12-01", "calls": 5},
        {"day": "2026-11-14", "calls": 9},
        {"day": "2026-11-15", "calls": 8},
        {"day": "2026-12-15", "calls": 7},
        {"day": "2026-12-13T23:00:00Z", "calls": 6},
        {"day": "2026-12-12T08:00:00+02:00", "calls": 6},
        "not a record",
        {"calls": 4}
    ]})");
    const JSONArray days = usageDays(reply, noon);
    // This must stop the test on a wrong size, because the lines below index into the list.
    ASSERT_EQ(days.size(), 30u);
    EXPECT_EQ(dayOf(days.front()), "2026-11-15");
    EXPECT_EQ(dayOf(days.back()), "2026-12-14");
    EXPECT_EQ(days.back().member("calls").number(), 3);
    EXPECT_EQ(days.front().member("calls").number(), 8);
    // The later of two records of a day wins.
    EXPECT_EQ(days[16].member("calls").number(), 5);
    // November gives 16 days, the 15th to the 30th, at positions 0 to 15, so 1 December is at 16.
    EXPECT_EQ(dayOf(days[16]), "2026-12-01");
    // Stamps with a time or a zone are no day keys; their days are zero days.
    EXPECT_EQ(days[28].member("calls").number(), 0);
    EXPECT_EQ(days[27].member("calls").number(), 0);
    // A filled-in day carries an empty models object, so code that walks a day's models needs no
    // special case for it.
    EXPECT_TRUE(days[27].member("models").isObject());
    // Only 15 November, 1 December and 14 December have calls; the filled-in days do not count.
    EXPECT_EQ(activeDays(days), 3);
}

TEST(UsageFigures, DaysFollowUTCWhateverTheClocksZone) {
    // 00:30 in Paris on the 14th is still the 13th in UTC.
    const QDateTime paris(QDate(2026, 12, 14), QTime(0, 30), QTimeZone("Europe/Paris"));
    // Paris is an hour ahead in winter, so the UTC time is 23:30 on the 13th. An empty reply still
    // gives the full list, so taking its last day is valid.
    EXPECT_EQ(dayOf(usageDays(JSON(), paris).back()), "2026-12-13");
    // A fixed offset of nine hours puts 08:59 at 23:59 UTC, the last minute of the day before.
    const QDateTime tokyo(QDate(2026, 12, 14), QTime(8, 59), QTimeZone(9 * 3600));
    EXPECT_EQ(dayOf(usageDays(JSON(), tokyo).back()), "2026-12-13");
    // A list held as text reads as the list; anything else as no days.
    const JSONArray fromText =
        usageDays(parseFigures(R"({"daily": "[{\"day\": \"2026-12-14\", \"calls\": 2}]"})"), noon);
    EXPECT_EQ(fromText.back().member("calls").number(), 2);
    // A single record in place of the list is not taken as a list of one; the result is 30 days
    // without activity.
    const JSONArray none = usageDays(parseFigures(R"({"daily": {"day": "2026-12-14"}})"), noon);
    EXPECT_EQ(activeDays(none), 0);
    EXPECT_EQ(none.size(), 30u);
}

TEST(UsageFigures, ModelsGainTheModelsOfTheDaysLabelledByTheirKey) {
    const JSON reply = parseFigures(R"({
        "models": [{"model": "sonnet", "label": "Sonnet", "slot": 1}, "odd"],
        "daily": [
            {"day": "2026-12-13", "models": {"zeta": {"calls": 1}, "sonnet": {"calls": 2}, "alpha": {"calls": 1}}},
            {"day": "2026-12-14", "models": "{\"beta\": {\"calls\": 1}, \"alpha\": {}}"},
            {"day": "2026-12-12", "models": [1]}
        ]})");
    // The two given entries keep places 0 and 1, even the one that is no record. Then come the new
    // models day by day, sorted by key within a day: alpha and zeta, then beta. Alpha is not added
    // again, models held as text are read, and a list of models adds nothing.
    const JSONArray models = usageModels(reply);
    ASSERT_EQ(models.size(), 5u);
    EXPECT_EQ(models[2].member("model").text(), "alpha");
    EXPECT_EQ(models[2].member("label").text(), "alpha");
    // A model known only from the days gets slot 0, as it has no place in the reply's own list.
    EXPECT_EQ(models[2].member("slot").number(), 0);
    EXPECT_EQ(models[3].member("model").text(), "zeta");
    EXPECT_EQ(models[4].member("model").text(), "beta");
    EXPECT_EQ(usageModels(parseFigures(R"({"models": [{"model": "a"}], "daily": []})")).size(), 1u);
}

TEST(UsageFigures, MonthFigures) {
    // Money is the default only when the second argument allows it and the month has cost
    // something; otherwise tokens are.
    EXPECT_EQ(defaultMeasure(parseFigures(R"({"month": {"usd": 2}})"), true), Measure::usd);
    EXPECT_EQ(defaultMeasure(parseFigures(R"({"month": {"usd": 2}})"), false), Measure::tokens);
    EXPECT_EQ(defaultMeasure(parseFigures(R"({"month": {"usd": 0}})"), true), Measure::tokens);

    const JSON reply = parseFigures(R"({"daily": [
        {"day": "2026-12-10", "calls": 4}, {"day": "2026-12-12", "calls": 4}, {"day": "2026-12-13", "calls": true},
        {"day": "2026-12-14", "calls": "2"}]})");
    const JSONArray days = usageDays(reply, noon);
    // Two days tie at 4 calls and the earlier one wins. The true and the "2" count as 1 and 2,
    // which makes four active days.
    const BusiestDay busiest = busiestDay(days, Measure::calls);
    EXPECT_EQ(busiest.day, "2026-12-10");
    EXPECT_EQ(busiest.figure, 4);
    EXPECT_EQ(activeDays(days), 4);
    EXPECT_EQ(busiestDay(usageDays(JSON(), noon), Measure::usd).figure, 0);

    // The wording changes at 7 and at 20 days, so the values on both sides of each change are
    // checked.
    for (const auto& [active, wording] : std::vector<std::pair<int, QString>>{{6, "Finding its feet"},
                                                                              {7, "A steady rhythm"},
                                                                              {19, "A steady rhythm"},
                                                                              {20, "Hardly a day off"}})
        EXPECT_EQ(activeDaysWording(active), wording) << active;
}

TEST(UsageFigures, AllowancesNeverDivideByNothing) {
    const JSON reply = parseFigures(R"({"today": {"neurons": 2500}, "month": {"neurons": 31000}})");
    // The reply names no daily allowance, so 10000 applies: 2500 today is a quarter of it, and
    // 31000 over 31 days is a tenth of 310000.
    EXPECT_EQ(freePerDay(reply), 10000);
    EXPECT_DOUBLE_EQ(todayShare(reply), 0.25);
    EXPECT_DOUBLE_EQ(monthShare(reply, 31), 0.1);
    EXPECT_EQ(daysInMonth(QDate(2026, 2, 3)), 28);
    // An invalid date counts as a month of 30 days, so the month's share still has a divisor.
    EXPECT_EQ(daysInMonth(QDate()), 30);
    EXPECT_EQ(freePerDay(parseFigures(R"({"free_per_day": "lots"})")), 10000);
    // An allowance of 0 or less is readable and does not fall back to 10000; the share is then 0.
    EXPECT_EQ(todayShare(parseFigures(R"({"free_per_day": 0, "today": {"neurons": 5}})")), 0);
    EXPECT_EQ(todayShare(parseFigures(R"({"free_per_day": -10, "today": {"neurons": 5}})")), 0);
    // The share is not capped, so 170 of 100 stays 1.7 and going over the allowance can be told
    // from just reaching it.
    EXPECT_DOUBLE_EQ(todayShare(parseFigures(R"({"free_per_day": 100, "today": {"neurons": 170}})")), 1.7);
}

TEST(UsageFigures, RingOrderAndTitles) {
    const JSON reply = parseFigures(R"({"by": "level", "models": [
        {"model": "a", "usd": 1, "tokens": 10}, {"model": "b", "usd": 1, "tokens": 20},
        {"model": "c", "usd": 3}, {"model": "d", "usd": 1, "tokens": 10}]})");
    QStringList order;
    // "c" leads with 3. The other three tie on money and go by tokens, which puts "b" first with
    // 20; "a" and "d" tie again and keep the reply's order.
    for (const JSON& m : ringModels(reply, Measure::usd))
        order.append(m.member("model").text());
    EXPECT_EQ(order, QStringList({"c", "b", "a", "d"}));
    EXPECT_EQ(ringTitle(reply), "Where it went");
    EXPECT_EQ(ringNoun(reply), "kind");
    // Only the exact "level" changes the wording; any other value, or none, means the ring is by
    // model.
    EXPECT_EQ(ringTitle(parseFigures(R"({"by": "Level"})")), "By model");
    EXPECT_EQ(ringNoun(JSON()), "model");
}
