// The widgets' wording against fixed instants, in a time zone fourteen hours east of UTC (set for this test):
// due and entry days, the meeting time line, the summarizing percentage and the sample glance.

#include "widgets/model/GlanceWording.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

using namespace nolvar;

namespace {

// 10:00 on 10 March 2026 here, still 9 March in UTC.
QDateTime morning() {
    // A date and time given without a zone are local time, so fourteen hours ahead of UTC this is
    // 20:00 on 9 March there.
    return QDateTime(QDate(2026, 3, 10), QTime(10, 0));
}

// Fixes Qt's default locale before each test, since expected texts such as "Thu 12" and "1 Mar"
// hold English day and month names. Clock times are not spelled out in the cases but built with
// shortTimeText, the same helper on both sides.
class GlanceWordingTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
};

} // namespace

// Guards the other tests: in a zone near UTC both dates would be the 10th, and code that took its
// days from UTC would pass unnoticed.
TEST_F(GlanceWordingTest, TheZoneIsFarEnoughFromUTCThatTheDaysDiffer) {
    ASSERT_EQ(morning().toUTC().date(), QDate(2026, 3, 9));
}

// The results fit reading the first ten characters and dropping empty parts between dashes.
// "2026-03-10-01" is cut to a full date, whereas "2026-3-7-1" is exactly ten characters long and
// keeps four parts, so it is no day. A time and its "Z" are ignored rather than converted: 23:59
// UTC would already be 11 March here.
TEST_F(GlanceWordingTest, DayTextsReadAsLocalDaysOrNotAtAll) {
    const struct {
        const char* text;
        std::optional<QDate> day;
    } cases[] = {
        {"2026-03-10", QDate(2026, 3, 10)},
        {"2026-3-7", QDate(2026, 3, 7)},
        {"2026-03-10T23:59:00Z", QDate(2026, 3, 10)},
        {"2026--3--9", QDate(2026, 3, 9)},
        {"2026-03-10-01", QDate(2026, 3, 10)},
        {"2026-03", std::nullopt},
        {"2026-3-7-1", std::nullopt},
        {"2026-xx-10", std::nullopt},
        {"2026-02-30", std::nullopt},
        {"", std::nullopt},
        {"tomorrow", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDay(QString::fromLatin1(c.text)), c.day) << c.text;
}

TEST_F(GlanceWordingTest, DueAndEntryDaysAreWordedAgainstTheShownDate) {
    // Due days look ahead and entry days look back, so 11 March is "Tomorrow" for a task but plain
    // "11 Mar" for an entry. Later due days show weekday and day number without the month, even
    // seven weeks on. Text that is no full date gives empty wording and is not late.
    const struct {
        const char* day;
        const char* due;
        bool late;
        const char* entry;
    } cases[] = {
        {"2026-03-01", "Late", true, "1 Mar"},
        {"2026-03-09", "Late", true, "Yesterday"},
        {"2026-03-10", "Today", false, "Today"},
        {"2026-03-11", "Tomorrow", false, "11 Mar"},
        {"2026-03-12", "Thu 12", false, "12 Mar"},
        {"2026-04-30", "Thu 30", false, "30 Apr"},
        {"", "", false, ""},
        {"2026-3", "", false, ""},
        {"soon", "", false, ""},
    };
    for (const auto& c : cases) {
        const QString day = QString::fromLatin1(c.day);
        EXPECT_EQ(dueText(day, morning()), QString::fromLatin1(c.due)) << c.day;
        EXPECT_EQ(isLate(day, morning()), c.late) << c.day;
        EXPECT_EQ(entryDayText(day, morning()), QString::fromLatin1(c.entry)) << c.day;
    }
    // Just before midnight here it is still the same day, whatever UTC says.
    const QDateTime lateEvening(QDate(2026, 3, 10), QTime(23, 59));
    EXPECT_EQ(dueText(QStringLiteral("2026-03-10"), lateEvening), "Today");
    // Sixty seconds after 23:59 is local midnight, so the 11th turns from "Tomorrow" into "Today".
    EXPECT_EQ(dueText(QStringLiteral("2026-03-11"), lateEvening.addSecs(60)), "Today");
}

TEST_F(GlanceWordingTest, TheSampleIsMadeOfLocalDays) {
    // Made from UTC days, the "today" task would read "Late" here and the "today" entry "Yesterday".
    const Glance sample = sampleGlance(morning());
    // Ends the test on a wrong count, as the lines below index into the list.
    ASSERT_EQ(sample.tasks.size(), 5);
    EXPECT_EQ(sample.tasks[0].due, "2026-03-08");
    EXPECT_EQ(dueText(sample.tasks[0].due, morning()), "Late");
    EXPECT_EQ(dueText(sample.tasks[1].due, morning()), "Today");
    EXPECT_EQ(dueText(sample.tasks[2].due, morning()), "Tomorrow");
    // Four days after the Tuesday the sample is made for.
    EXPECT_EQ(dueText(sample.tasks[3].due, morning()), "Sat 14");
    EXPECT_EQ(dueText(sample.tasks[4].due, morning()), "");
    ASSERT_EQ(sample.entries.size(), 3);
    EXPECT_EQ(entryDayText(sample.entries[0].day, morning()), "Today");
    EXPECT_EQ(entryDayText(sample.entries[1].day, morning()), "Yesterday");
    EXPECT_EQ(sample.entries[0].state, "pending");
    EXPECT_EQ(sample.entries[1].state, "");
    // Progress ten seconds old lets the sample's pending entry show a percentage that has begun to
    // creep.
    EXPECT_EQ(sample.entries[0].progressAt, morning().addSecs(-10));
    EXPECT_EQ(sample.chats.size(), 3);
    // Half past midnight on New Year's Day is still 31 December in UTC, so counting back from the
    // UTC day would give the 30th.
    EXPECT_EQ(sampleDayKey(-1, QDateTime(QDate(2026, 1, 1), QTime(0, 30))), "2025-12-31");
}

TEST_F(GlanceWordingTest, TheSampleMeetingIsMadeForEachCall) {
    // A host that runs all day must never show the sample as under way or past.
    const QDateTime later = morning().addSecs(3 * 3600);
    const UpcomingMeeting first = sampleMeeting(morning());
    const UpcomingMeeting second = sampleMeeting(later);
    EXPECT_EQ(first.title, "Weekly sync");
    EXPECT_EQ(first.id, "sample");
    // The start is twelve minutes and the end 72 minutes after the instant passed in, which makes
    // an hour's meeting.
    EXPECT_EQ(second.start, later.addSecs(720));
    EXPECT_EQ(second.end, later.addSecs(4320));
    EXPECT_EQ(meetingTimeText(second, later), "In 12 min");
}

TEST_F(GlanceWordingTest, MeetingTimesReadAsTheyDraw) {
    const QDateTime ten(QDate(2026, 3, 10), QTime(10, 0));
    const UpcomingMeeting meeting{"m", "u", "Sync", ten, ten.addSecs(3600)};
    const QString soon = startingSoonText();
    // Minutes are rounded up: 60 seconds is still the starting-soon text, 61 already "In 2 min".
    // 3541 seconds would round up to 60 minutes, and from there the clock time is shown instead.
    const struct {
        // Counted back from the start of the meeting, so -1200 means twenty minutes into it.
        qint64 secondsBefore;
        QString text;
    } cases[] = {
        {-1200, "Now, until " + shortTimeText(ten.addSecs(3600))},
        {0, "Now, until " + shortTimeText(ten.addSecs(3600))},
        {60, soon},
        {1, soon},
        {61, "In 2 min"},
        {3540, "In 59 min"},
        {3541, "At " + shortTimeText(ten)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(meetingTimeText(meeting, ten.addSecs(-c.secondsBefore)), c.text) << c.secondsBefore;
    // Eighty minutes after 23:10, so past the countdown and on the next day.
    const QDateTime halfPast(QDate(2026, 3, 11), QTime(0, 30));
    const UpcomingMeeting night{"n", "", "Night", halfPast, halfPast.addSecs(600)};
    EXPECT_EQ(meetingTimeText(night, QDateTime(QDate(2026, 3, 10), QTime(23, 10))),
              "Tomorrow at " + shortTimeText(halfPast));
    // Past meetings and meetings years away give a wording, not an overflow.
    const UpcomingMeeting ended{"e", "", "Ended", ten.addSecs(-7200), ten.addSecs(-3600)};
    EXPECT_EQ(meetingTimeText(ended, ten), soon);
    // Two hundred years are about 6.3 billion seconds, more than a 32-bit integer holds.
    const UpcomingMeeting far{"f", "", "Far", ten.addYears(200), ten.addYears(200).addSecs(60)};
    EXPECT_EQ(meetingTimeText(far, ten), "Tomorrow at " + shortTimeText(far.start));
}

TEST_F(GlanceWordingTest, SummaryPercentCreepsAndNeverReachesAHundred) {
    const QDateTime now = morning();
    // Without an age the progress time stays unset, and a negative age puts it in the future.
    const auto entry = [&](qint64 done, qint64 total, std::optional<qint64> secondsAgo) {
        GlanceEntry e;
        e.state = QStringLiteral("pending");
        e.progressDone = done;
        e.progressTotal = total;
        if (secondsAgo)
            e.progressAt = now.addSecs(-*secondsAgo);
        return e;
    };
    // One part of three is 33, and with time the figure creeps towards the next part: 44 after ten
    // seconds, 63 after sixty, still short of the 66 that two parts would give. A total of zero
    // behaves as a single part and reaches 90 after the same minute. Progress dated in the future
    // adds nothing. Counts beyond the total stop at 99 and negative ones at 0, also at the ends of
    // the qint64 range, where plain arithmetic on them could overflow.
    const struct {
        GlanceEntry entry;
        int percent;
    } cases[] = {
        {entry(1, 3, std::nullopt), 33},
        {entry(1, 3, 10), 44},
        {entry(1, 3, 60), 63},
        {entry(3, 3, std::nullopt), 99},
        {entry(7, 3, 0), 99},
        {entry(0, 0, std::nullopt), 0},
        {entry(0, 0, 60), 90},
        {entry(1, 3, -30), 33},
        {entry(-5, 3, std::nullopt), 0},
        {entry(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max(), 0), 99},
        {entry(std::numeric_limits<qint64>::min(), 2, 0), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(summaryPercent(c.entry, now), c.percent)
            << c.entry.progressDone << "/" << c.entry.progressTotal;
}
