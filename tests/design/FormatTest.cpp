/*
 * Checks the functions that turn dates, clock times, durations, counts, weekday sets, greetings,
 * chat lists and names into wording or keys. Many tests walk a table of inputs and expected texts
 * in one loop and stream the input into the failure message, so the failing row can be told from
 * the rest. Moments are built by utcAt, and the zone and the current time are handed in as
 * arguments, which keeps the results independent of the machine's clock. Results pass through s
 * where they are compared with plain C strings from a table.
 */
#include "design/wording/Format.h"
#include "design/AgeGroups.h"

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// The strings given here end in Z and so are read as UTC. Without the Z, Qt::ISODate takes the
// text as local time, and the expected values would shift with the machine's zone.
QDateTime utcAt(const char* iso) {
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    return t.toUTC();
}

// A fixed offset of 3600 seconds ahead of UTC. It has no summer time, so it adds one hour whatever
// the date.
const QTimeZone plusOne(3600);

// A std::string compares by content with the const char* of the tables and prints as readable text
// when a check fails.
std::string s(const QString& text) {
    return text.toStdString();
}

// One instant can lie on two dates: 23:30 UTC plus an hour is 00:30 on 1 January, and 00:10 UTC
// less an hour is 23:10 on the day before.
TEST(DayKeys, dayKeyDependsOnTheZone) {
    EXPECT_EQ(dayKey(utcAt("2026-12-31T23:30:00Z"), plusOne), "2027-01-01");
    EXPECT_EQ(dayKey(utcAt("2026-12-31T23:30:00Z"), QTimeZone::utc()), "2026-12-31");
    EXPECT_EQ(dayKey(utcAt("2026-03-05T00:10:00Z"), QTimeZone(-3600)), "2026-03-04");
}

// The result is noon UTC of the day, whatever time follows the date in the text. Leading zeros are
// optional and empty pieces between dashes are skipped, so the double dash in 2026--3-5 is no
// minus sign.
TEST(DayKeys, dateFromDayKeyReadsThreeNumbers) {
    const QDateTime noon = utcAt("2026-03-05T12:00:00Z");
    EXPECT_EQ(dateFromDayKey("2026-03-05T23:59:59Z"), noon);
    EXPECT_EQ(dateFromDayKey("2026-3-5"), noon);
    EXPECT_EQ(dateFromDayKey("2026--3-5"), noon);
    // Two or four numbers are refused, as is a piece that is not wholly a number. The date must
    // also exist: 30 February does not roll over into March.
    for (const char* bad : {"2026-03", "2026-3-5-7", "", "nope", "2026-x3-05", "2026-13-01", "2026-02-30"})
        EXPECT_FALSE(dateFromDayKey(QString::fromLatin1(bad))) << bad;
}

TEST(DayKeys, shiftDayKeyMovesWholeDays) {
    // The rows cross a month end, a year end and a leap day. A shift of 0 still cuts the time off
    // the key, and a key that cannot be read comes back as it was.
    const std::tuple<const char*, qint64, const char*> cases[] = {
        {"2026-03-29", 1, "2026-03-30"},       {"2026-03-01", -1, "2026-02-28"},
        {"2024-12-31", 1, "2025-01-01"},       {"2024-02-28", 1, "2024-02-29"},
        {"2026-03-05T08:00", 0, "2026-03-05"}, {"nope", 3, "nope"},
    };
    for (const auto& [key, days, expected] : cases)
        EXPECT_EQ(s(shiftDayKey(key, days)), expected) << key << " " << days;
}

TEST(DayLabels, longAndShortWording) {
    // Today is Saturday 14 March 2026.
    const char* today = "2026-03-14";
    // The long wording uses a bare weekday for 2 to 6 days back. 7 March is 7 days back and shares
    // today's weekday, so it needs its date, as does a day more than one ahead. The short wording
    // gives the date from 2 days back on. Both add the year when it differs from today's.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"2026-03-14", "Today", "Today"},
        {"2026-03-13", "Yesterday", "Yesterday"},
        {"2026-03-15", "Tomorrow", "Tomorrow"},
        {"2026-03-12", "Thursday", "Thu 12 Mar"},
        {"2026-03-08", "Sunday", "Sun 8 Mar"},
        {"2026-03-07", "Saturday 7 March", "Sat 7 Mar"},
        {"2026-03-16", "Monday 16 March", "Mon 16 Mar"},
        {"2027-01-05", "Tuesday 5 January 2027", "Tue 5 Jan 2027"},
        {"2025-12-01", "Monday 1 December 2025", "Mon 1 Dec 2025"},
        {"not a day", "not a day", "not a day"},
    };
    // The trailing underscores are needed because long and short are keywords.
    for (const auto& [key, long_, short_] : cases) {
        EXPECT_EQ(s(dayLabel(key, today)), long_) << key;
        EXPECT_EQ(s(shortDayLabel(key, today)), short_) << key;
    }
    // Two days back across a new year is still a weekday name.
    EXPECT_EQ(dayLabel("2025-12-30", "2026-01-01"), "Tuesday");
    // When today's key is no day key, the key comes back unchanged.
    EXPECT_EQ(dayLabel("2026-03-12", "garbage"), "2026-03-12");
    EXPECT_EQ(shortDayLabel("2026-03-12", "garbage"), "2026-03-12");
    EXPECT_EQ(dayMonthText("2026-01-05"), "5 Jan");
    EXPECT_EQ(dayMonthText("bad"), "bad");
    // 23:30 UTC on the 4th is 00:30 on the 5th an hour ahead, so the zone is applied before the
    // day is taken.
    EXPECT_EQ(dayMonthTextOfDate(utcAt("2026-01-04T23:30:00Z"), plusOne), "5 Jan");
}

// clockText converts to the zone: 09:05 plus 7200 seconds is 11:05. clockFromISO converts nothing
// and copies the five characters after the T, so 12:345 gives 12:34, while 9:30 is too short and
// gives no text. Paris is still on winter time on 14 March, hence 10:05.
TEST(ClockTexts, clockWording) {
    EXPECT_EQ(clockText(utcAt("2026-03-14T09:05:00Z"), QTimeZone(7200)), "11:05");
    EXPECT_EQ(clockFromISO("2026-03-05T09:30:00Z"), "09:30");
    EXPECT_EQ(clockFromISO("xT12:345"), "12:34");
    EXPECT_EQ(clockFromISO("2026-03-05"), "");
    EXPECT_EQ(clockFromISO("T9:30"), "");
    EXPECT_EQ(zoneClockText("Europe/Paris", utcAt("2026-03-14T09:05:00Z")), "10:05");
    EXPECT_EQ(zoneClockText("Nowhere/City", utcAt("2026-03-14T09:05:00Z")), "");
    EXPECT_EQ(zoneClockText("", utcAt("2026-03-14T09:05:00Z")), "");
}

TEST(ClockTexts, parseTypedTime) {
    // An expected {} means the text is refused, while "" means blank input is accepted and gives
    // an empty text; callers can tell the two apart. With no separator the values fit a split
    // before the last two characters once there are more than two: 930 is 9 and 30, +930 is +9 and
    // 30, but +12 leaves a lone + as the hour. With am or pm the hour must be 1 to 12, so 12am is
    // 00:00 and both 13pm and 0am are refused.
    const std::pair<const char*, std::optional<const char*>> cases[] = {
        {"9", "09:00"},       {"9h", "09:00"},     {"9:", "09:00"},    {"9 am", "09:00"}, {"9a", "09:00"},
        {"930", "09:30"},     {"0930", "09:30"},   {"9:30", "09:30"},  {"9h30", "09:30"}, {"9.30", "09:30"},
        {"9:30pm", "21:30"},  {"930 PM", "21:30"}, {"9h30p", "21:30"}, {"12am", "00:00"}, {"12pm", "12:00"},
        {"12:30 h", "12:30"}, {"+930", "09:30"},   {"1245", "12:45"},  {"0", "00:00"},    {"23:59", "23:59"},
        {"13pm", {}},         {"24", {}},          {"9:5", {}},        {"9:60", {}},      {"123:00", {}},
        {"9:30:00", {}},      {"am", {}},          {"-5", {}},         {"9:-5", {}},      {"+12", {}},
        {"-12", {}},          {"0am", {}},         {"abc", {}},        {"9:3a0", {}},     {"", ""},
        {"   ", ""},
    };
    for (const auto& [typed, expected] : cases) {
        const auto result = parseTypedTime(QString::fromLatin1(typed));
        if (expected) {
            // ASSERT leaves the test here, because the next line dereferences the result.
            ASSERT_TRUE(result.has_value()) << "'" << typed << "'";
            EXPECT_EQ(s(*result), *expected) << "'" << typed << "'";
        } else {
            // value_or keeps the message valid when there is no result and shows the wrongly
            // accepted time when there is one.
            EXPECT_FALSE(result.has_value()) << "'" << typed << "' gave " << s(result.value_or("?"));
        }
    }
}

TEST(ClockTexts, minutesFromClock) {
    // The sum is hours times 60 plus minutes with no range check: 25:99 is 1500 + 99 = 1599, and
    // -1:30 is -60 + 30 = -30. Empty pieces are skipped, but anything other than two numbers makes
    // the whole result 0, as does an hour too large for 64 bits.
    const std::pair<const char*, qint64> cases[] = {
        {"09:30", 570}, {"25:99", 1599}, {"9", 0},         {"9:30:15", 0},
        {"", 0},        {"a:5", 0},      {"::9::30", 570}, {"99999999999999999999:1", 0},
        {"-1:30", -30},
    };
    for (const auto& [clock, minutes] : cases)
        EXPECT_EQ(minutesFromClock(QString::fromLatin1(clock)), minutes) << clock;
}

TEST(Durations, durationText) {
    // Minutes after the hour are not padded, so 61 gives "1 h 1", and they are dropped when they
    // are 0.
    const std::pair<qint64, const char*> cases[] = {
        {45, "45 min"}, {0, "0 min"},   {59, "59 min"}, {60, "1 h"},
        {61, "1 h 1"},  {90, "1 h 30"}, {120, "2 h"},
    };
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(s(durationText(minutes)), text) << minutes;
}

TEST(Durations, agoText) {
    const QDateTime now = utcAt("2026-03-14T10:00:00Z");
    // Each pair of neighbours sits on either side of a step. Units are cut, not rounded: 3599
    // seconds is 59 minutes and 604799 is 6 days. From 604800 seconds, a full 7 days, the date is
    // given instead.
    const std::pair<qint64, const char*> cases[] = {
        {-5, "just now"},      {0, "just now"},        {59, "just now"},       {60, "1 min ago"},
        {3599, "59 min ago"},  {3600, "1 h ago"},      {86399, "23 h ago"},    {86400, "1 day ago"},
        {172799, "1 day ago"}, {172800, "2 days ago"}, {604799, "6 days ago"}, {604800, "7 Mar"},
    };
    // Subtracting the seconds puts the stamp in the past; the row with -5 puts it 5 seconds after
    // now, which still reads as "just now".
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(s(agoText(now.addSecs(-seconds), now, QTimeZone::utc())), text) << seconds;
    // Older stamps are worded in the user's zone.
    EXPECT_EQ(agoText(utcAt("2026-03-01T23:30:00Z"), now, plusOne), "2 Mar");
    EXPECT_EQ(agoText(std::nullopt, now), "");
}

TEST(Counts, compactCount) {
    // The expected texts fit rounding to tenths with halves going to the even digit: 1250 is 12.5
    // tenths of a thousand and gives 1.2K, 1350 is 13.5 and gives 1.4K. The unit is chosen from
    // the size before rounding, so 999990 becomes 1000K and not 1M. B is the largest unit.
    const std::pair<double, const char*> cases[] = {
        {999, "999"},      {1250, "1.2K"},   {1350, "1.4K"}, {1500000, "1.5M"}, {2000, "2K"},
        {999990, "1000K"}, {-1500, "-1.5K"}, {0, "0"},       {12.34, "12.3"},   {2.5e9, "2.5B"},
        {1.05, "1"},       {0.25, "0.2"},    {0.35, "0.4"},  {999.95, "1000"},  {1e15, "1000000B"},
        {1999, "2K"},      {1949, "1.9K"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(s(compactCount(value)), text) << value;
}

TEST(Weekdays, weekdaysText) {
    // Days are numbered from 0 for Sunday to 6 for Saturday, but listed from Monday with Sunday
    // last. Repeats count once and unreadable or out-of-range pieces are skipped; " 2" with its
    // space is one of these. The language code is matched by case, so FR falls back to English.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"6,0,6", "en", "Weekends"},
        {"5,1", "fr", "Le lundi et le vendredi"},
        {"7,x", "en", ""},
        {"", "en", ""},
        {"3", "en", "Wednesdays"},
        {"1,3,5", "en", "Mondays, Wednesdays, and Fridays"},
        {"1,5", "en", "Mondays and Fridays"},
        {"1,3,5", "fr", "Le lundi, le mercredi et le vendredi"},
        {"0,1,2,3,4,5,6", "fr", "Tous les jours"},
        {"5,4,3,2,1", "en", "Weekdays"},
        {"1,2,3,4,5", "fr", "En semaine"},
        {"0,6", "fr", "Le week-end"},
        {"0,6", "FR", "Weekends"},
        {"1, 2", "en", "Mondays"},
        {"0,1", "en", "Mondays and Sundays"},
        {",,+3,", "en", "Wednesdays"},
    };
    for (const auto& [set, language, text] : cases)
        EXPECT_EQ(s(weekdaysText(set, language)), text) << set << " " << language;
}

TEST(Greeting, poolsByVisitHourAndWeekday) {
    const QDateTime saturdayMorning = utcAt("2026-03-14T09:00:00Z");
    EXPECT_EQ(greetingPool(true, saturdayMorning, QTimeZone::utc()).size(), 3);
    const QStringList morning = greetingPool(false, saturdayMorning, QTimeZone::utc());
    // The sizes are exact, so adding a line to a pool or taking one away means changing the counts
    // here.
    EXPECT_EQ(morning.size(), 9);
    EXPECT_TRUE(morning.contains("Morning, {n}"));
    EXPECT_EQ(morning.last(), "Working on a Saturday, {n}?");
    const QStringList wednesdayNight = greetingPool(false, utcAt("2026-03-11T23:00:00Z"), QTimeZone::utc());
    EXPECT_EQ(wednesdayNight.size(), 9);
    EXPECT_TRUE(wednesdayNight.contains("Still at it, {n}?"));
    const QStringList friday = greetingPool(false, utcAt("2026-03-13T13:00:00Z"), QTimeZone::utc());
    EXPECT_EQ(friday.size(), 8);
    EXPECT_EQ(friday.last(), "Happy Friday, {n}!");
    // Friday 23:30 UTC is already Saturday 00:30 an hour ahead.
    const QStringList ahead = greetingPool(false, utcAt("2026-03-13T23:30:00Z"), plusOne);
    // The hour and the weekday both come from the local time: 00:30 brings the late-night line and
    // Saturday brings the last one.
    EXPECT_TRUE(ahead.contains("Working late, {n}?"));
    EXPECT_EQ(ahead.last(), "Working on a Saturday, {n}?");
}

TEST(Greeting, fillsTheFirstNameOrLeavesItOut) {
    // The first word of the trimmed name is used. With no name the comma before {n} goes too, and
    // a line without that comma gets "there" instead.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Good morning, {n}", "Ada Lovelace", "Good morning, Ada"},
        {"Good morning, {n}", "", "Good morning"},
        {"What's next, {n}?", "   ", "What's next?"},
        {"Hey {n}!", "", "Hey there!"},
        {"Hey {n}!", "  Ada  ", "Hey Ada!"},
        {"Happy Friday, {n}!", " ", "Happy Friday!"},
    };
    for (const auto& [line, name, text] : cases)
        EXPECT_EQ(s(fillGreeting(line, name)), text) << line << " / '" << name << "'";
    // The fixed seed makes the draws the same on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int i = 0; i < 50; ++i) {
        const QString g = greeting("", false, utcAt("2026-03-14T09:00:00Z"), QTimeZone::utc(), &random);
        EXPECT_FALSE(g.contains("{n}")) << s(g);
        EXPECT_FALSE(g.isEmpty());
    }
}

TEST(AgeGroups, chatsGoUnderTheFirstTitleTheyPass) {
    // Now is 10:00 on 14 March an hour ahead of UTC; today began at 23:00 UTC on 13 March.
    const QDateTime now = utcAt("2026-03-14T09:00:00Z");
    auto chat = [](const char* id, std::optional<QDateTime> at) {
        return ChatSummary{QString::fromLatin1(id), QStringLiteral("t"), at, QString()};
    };
    // The list is not in time order on purpose of the checks below: f is later than a but stays
    // after it, which shows that a group keeps the order of its input.
    const QList<ChatSummary> chats = {
        chat("a", utcAt("2026-03-13T23:00:00Z")), // midnight today
        chat("b", utcAt("2026-03-13T22:59:00Z")), // 23:59 yesterday
        chat("c", std::nullopt),                  // no stamp: oldest
        chat("d", utcAt("2026-03-10T12:00:00Z")), // this past week
        chat("e", utcAt("2026-02-20T12:00:00Z")), // this past month
        chat("f", utcAt("2026-03-14T08:00:00Z")), // today
        chat("g", utcAt("2026-01-01T12:00:00Z")), // older
    };
    // Groups follow calendar days in the given zone, not spans of 24 hours: b is barely ten hours
    // old and still belongs to yesterday.
    const QList<AgeGroup> groups = ageGroupTitle(chats, now, plusOne);
    // The indexing below needs five groups, so a different number ends the test here.
    ASSERT_EQ(groups.size(), 5);
    // Joining the ids checks membership and order in one comparison.
    auto ids = [](const AgeGroup& g) {
        QString out;
        for (const auto& c : g.chats)
            out += c.id;
        return out.toStdString();
    };
    EXPECT_EQ(groups[0].title, "Today");
    EXPECT_EQ(ids(groups[0]), "af");
    EXPECT_EQ(groups[1].title, "Yesterday");
    EXPECT_EQ(ids(groups[1]), "b");
    EXPECT_EQ(groups[2].title, "Previous 7 days");
    EXPECT_EQ(ids(groups[2]), "d");
    EXPECT_EQ(groups[3].title, "Previous 30 days");
    EXPECT_EQ(ids(groups[3]), "e");
    EXPECT_EQ(groups[4].title, "Older");
    EXPECT_EQ(ids(groups[4]), "cg");
    EXPECT_TRUE(ageGroupTitle({}, now, plusOne).isEmpty());
}

TEST(Handles, makeHandle) {
    // The names are QString because some hold characters outside ASCII. Letters lose case and
    // accents, and a run of other characters becomes one dash, dropped at the start but kept at
    // the end. ß has no plain base letter, so it turns into a dash. In the last row the a goes
    // together with the enclosing circle combined with it.
    const std::pair<QString, const char*> cases[] = {
        {QStringLiteral("  Équipe -- Nord  "), "equipe-nord-"},
        {QStringLiteral("!!!"), ""},
        {QStringLiteral("Hello World!"), "hello-world-"},
        {QString(40, QLatin1Char('a')), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {QStringLiteral("Zoë 2"), "zoe-2"},
        {QStringLiteral("Straße"), "stra-e"},
        {QStringLiteral("ACME_Labs"), "acme-labs"},
        {QStringLiteral("a\u20DDb"), "b"},
    };
    for (const auto& [name, handle] : cases)
        EXPECT_EQ(s(makeHandle(name)), handle) << s(name);
}

} // namespace
