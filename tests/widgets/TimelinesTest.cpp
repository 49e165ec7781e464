// The providers against an app group in a folder of their own and a fixed clock: the Coming up and glance
// timelines, snapshots and placeholders, the group file missing, unreadable or damaged, and the runner that
// plays a timeline on an injected clock.

#include "client/GlanceStore.h"
#include "client/UpcomingMeetingsStore.h"
#include "client/WidgetKind.h"
#include "widgets/model/TimelineRunner.h"
#include "widgets/model/WidgetTimelines.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// Offsets in this file are seconds from this moment: 630 is 09:10:30. UTC keeps a change to summer
// time out of the sums.
const QDateTime now(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);

// The id doubles as the title, and the uid is built from it. A negative start offset makes a
// meeting already under way.
UpcomingMeeting meeting(const char* id, qint64 startOffset, qint64 endOffset) {
    return {QString::fromLatin1(id), QStringLiteral("uid-") + QString::fromLatin1(id),
            QString::fromLatin1(id), now.addSecs(startOffset), now.addSecs(endOffset)};
}

// Turns entry dates back into seconds from now, in timeline order, so a whole timeline compares
// with a plain list of numbers.
QList<qint64> offsets(const WidgetTimeline& timeline) {
    QList<qint64> list;
    for (const WidgetEntry& entry : timeline.entries)
        list.append(now.secsTo(entryDate(entry)));
    return list;
}

// Finds the entry dated exactly at the offset; it does not fall back to an earlier one. A missing
// entry gives "<no entry>", which cannot be mistaken for an entry with no meetings. It suits
// Coming up timelines only, since std::get throws on the other kind of entry.
QStringList idsAt(const WidgetTimeline& timeline, qint64 offset) {
    for (const WidgetEntry& entry : timeline.entries) {
        if (now.secsTo(entryDate(entry)) == offset) {
            QStringList ids;
            for (const UpcomingMeeting& m : std::get<ComingUpEntry>(entry).meetings)
                ids.append(m.id);
            return ids;
        }
    }
    return {QStringLiteral("<no entry>")};
}

// Both ends count: k from 0 to 24 gives 25 steps, from 0 to 7200 seconds.
QList<qint64> everyFiveMinutes() {
    QList<qint64> list;
    for (qint64 k = 0; k <= 24; ++k)
        list.append(k * 300);
    return list;
}

GlanceEntry entryIn(const char* id, const char* state) {
    GlanceEntry entry;
    entry.id = QString::fromLatin1(id);
    entry.title = entry.id;
    entry.day = QStringLiteral("2026-03-10");
    entry.state = QString::fromLatin1(state);
    return entry;
}

class TimelinesTest : public ::testing::Test {
protected:
    // The default calendar makes the group count as watching; pass an empty set for a user who has
    // chosen none. The assertion leaves only this helper, so a test goes on after a failed write.
    void writeMeetings(const QList<UpcomingMeeting>& meetings, const QSet<QString>& calendars = {"cal"}) {
        ASSERT_TRUE(writeUpcomingMeetings(meetings, calendars, group));
    }
    // Goes round the store's own writers to plant content they would not produce. Opening for
    // writing empties the old file, and the QFile closes on return, so the bytes are on disk
    // before a provider reads them.
    void writeRaw(const QByteArray& bytes) {
        QFile file(group.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Must stay above group, whose initializer uses its path. Each test gets a new fixture and so
    // starts with no group file.
    QTemporaryDir dir;
    AppGroup group{dir.path()};
};

} // namespace

TEST_F(TimelinesTest, ComingUpAddsEachStartAndEndWithinTwoHoursToTheFiveMinuteSteps) {
    const struct {
        const char* name;
        QList<UpcomingMeeting> meetings;
        // The dates expected on top of the steps. A start at 600 falls on a step and adds nothing,
        // one at -600 is past, and one at 7300 lies beyond 7200.
        QList<qint64> extra;
    } cases[] = {
        {"none", {}, {}},
        {"start and end between steps", {meeting("a", 630, 2430)}, {630, 2430}},
        {"start on a step", {meeting("a", 600, 2430)}, {2430}},
        {"under way: only its end", {meeting("a", -600, 1000)}, {1000}},
        {"beyond the horizon", {meeting("a", 7300, 9000)}, {}},
        {"ends on the horizon", {meeting("a", 7000, 7200)}, {7000}},
    };
    for (const auto& c : cases) {
        writeMeetings(c.meetings);
        const WidgetTimeline timeline = comingUpTimeline(now, group);
        QList<qint64> expected = everyFiveMinutes() + c.extra;
        // The timeline runs in date order, so 630 has to move between 600 and 900. Sorting also
        // comes first because unique drops only equal neighbours.
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(offsets(timeline), expected) << c.name;
        // The reload comes two hours on whichever entries were added.
        EXPECT_EQ(timeline.reloadAfter, now.addSecs(7200)) << c.name;
    }
}

TEST_F(TimelinesTest, EachComingUpEntryListsTheMeetingsNotOverAtItsDateByStart) {
    // Written out of order on purpose. "done" ends exactly now and so is over at the first entry,
    // while "later" starts after the last one.
    writeMeetings({meeting("later", 7300, 9000), meeting("b", 630, 2430), meeting("under", -600, 1000),
                   meeting("done", -900, 0), meeting("b2", 630, 700)});
    const WidgetTimeline timeline = comingUpTimeline(now, group);
    // "under" began before now but is not over, so it leads. b and b2 start together at 630.
    EXPECT_EQ(idsAt(timeline, 0), QStringList({"under", "b", "b2", "later"}));
    // There is an entry at 700 only because b2 ends then, and b2 is already gone from it.
    EXPECT_EQ(idsAt(timeline, 700), QStringList({"under", "b", "later"}));
    // A meeting that ends exactly at an entry's date is not in it.
    EXPECT_EQ(idsAt(timeline, 1000), QStringList({"b", "later"}));
    EXPECT_EQ(idsAt(timeline, 2430), QStringList({"later"}));
    // "later" starts at 7300, so it adds no date of its own, yet the last entry still lists it:
    // the horizon limits the dates, not the meetings.
    EXPECT_EQ(idsAt(timeline, 7200), QStringList({"later"}));
    for (const WidgetEntry& entry : timeline.entries)
        EXPECT_TRUE(std::get<ComingUpEntry>(entry).watching);
}

TEST_F(TimelinesTest, ComingUpSnapshotPlaceholderAndWatching) {
    // The placeholder takes no group, so it can be shown before anything is stored.
    const ComingUpEntry placeholder = comingUpPlaceholder(now);
    ASSERT_EQ(placeholder.meetings.size(), 1);
    EXPECT_EQ(placeholder.meetings[0].title, "Weekly sync");
    EXPECT_TRUE(placeholder.watching);

    // Nothing stored: a preview shows the sample, the desktop the empty state.
    EXPECT_EQ(comingUpSnapshot(now, true, group).meetings[0].title, "Weekly sync");
    EXPECT_TRUE(comingUpSnapshot(now, false, group).meetings.isEmpty());
    EXPECT_FALSE(comingUpSnapshot(now, false, group).watching);

    // A stored meeting replaces the sample even in a preview. With no calendars the group is not
    // watching, whatever meetings it holds.
    writeMeetings({meeting("a", 600, 1200)}, {});
    EXPECT_EQ(comingUpSnapshot(now, true, group).meetings[0].id, "a");
    EXPECT_FALSE(watchingCalendars(group));
    // The other way round: a chosen calendar without meetings is still watching.
    writeMeetings({}, {"work"});
    EXPECT_TRUE(watchingCalendars(group));
    EXPECT_TRUE(comingUpSnapshot(now, false, group).watching);
}

TEST_F(TimelinesTest, GlanceTimelineStepsEveryFiveMinutesForAnHourOnlyWhileASummaryIsPending) {
    const struct {
        const char* name;
        QList<GlanceEntry> entries;
        // While a summary is pending an hour of steps counts both ends: 3600 / 300 + 1 = 13. The
        // state must match exactly, so "Pending" and "pending " each give a single entry.
        qsizetype count;
    } cases[] = {
        {"nothing pending", {entryIn("a", ""), entryIn("b", "failed")}, 1},
        {"one pending", {entryIn("a", ""), entryIn("b", "pending")}, 13},
        {"case differs", {entryIn("a", "Pending")}, 1},
        {"extra space", {entryIn("a", "pending ")}, 1},
        {"no entries", {}, 1},
    };
    for (const auto& c : cases) {
        writeGlance(Glance{{}, c.entries, {}}, true, group);
        const WidgetTimeline timeline = glanceTimeline(now, group);
        // Asserted so that last() below is not called on an empty list.
        ASSERT_EQ(timeline.entries.size(), c.count) << c.name;
        // The last date follows from the count: 12 * 300 = 3600 seconds for thirteen entries, 0
        // for one.
        EXPECT_EQ(now.secsTo(entryDate(timeline.entries.last())), (c.count - 1) * 300) << c.name;
        EXPECT_EQ(timeline.reloadAfter, now.addSecs(3600)) << c.name;
        for (const WidgetEntry& entry : timeline.entries) {
            // The steps repeat the stored glance unchanged; what moves on is the date.
            EXPECT_EQ(std::get<GlanceEntryPoint>(entry).glance.entries, c.entries) << c.name;
            EXPECT_TRUE(std::get<GlanceEntryPoint>(entry).signedIn) << c.name;
        }
    }
}

TEST_F(TimelinesTest, GlancePreviewShowsTheSampleOnlyForAnEmptyGlance) {
    // Five tasks mark the sample in the tests below, where nothing stored has that many.
    EXPECT_EQ(glancePlaceholder(now).glance.tasks.size(), 5);
    EXPECT_TRUE(glancePlaceholder(now).signedIn);

    // An empty glance is stored as signed out, so the preview's signed-in state can only come from
    // the sample, while the desktop shows what is stored.
    writeGlance(Glance{}, false, group);
    GlanceEntryPoint preview = glanceSnapshot(now, true, group);
    EXPECT_EQ(preview.glance.tasks.size(), 5);
    EXPECT_TRUE(preview.signedIn);
    GlanceEntryPoint desktop = glanceSnapshot(now, false, group);
    EXPECT_TRUE(desktop.glance.isEmpty());
    EXPECT_FALSE(desktop.signedIn);

    // One chat is enough to make the glance count as filled. The sample then stays out altogether,
    // and the stored signed-out state shows through.
    writeGlance(Glance{{}, {}, {{"c1", "Chat"}}}, false, group);
    preview = glanceSnapshot(now, true, group);
    ASSERT_EQ(preview.glance.chats.size(), 1);
    EXPECT_TRUE(preview.glance.tasks.isEmpty());
    EXPECT_FALSE(preview.signedIn);
}

TEST_F(TimelinesTest, AMissingUnreadableOrDamagedGroupReadsAsNothingAndSignedOut) {
    // What a group that cannot be read must give: one empty glance entry, the usual 25 Coming up
    // steps without meetings, and still the sample in a preview. A failed assertion leaves only
    // the lambda, so name tells which state broke.
    const auto expectNothing = [&](const char* name) {
        const WidgetTimeline glance = glanceTimeline(now, group);
        ASSERT_EQ(glance.entries.size(), 1) << name;
        EXPECT_TRUE(std::get<GlanceEntryPoint>(glance.entries[0]).glance.isEmpty()) << name;
        EXPECT_FALSE(std::get<GlanceEntryPoint>(glance.entries[0]).signedIn) << name;
        const WidgetTimeline comingUp = comingUpTimeline(now, group);
        EXPECT_EQ(comingUp.entries.size(), 25) << name;
        EXPECT_TRUE(std::get<ComingUpEntry>(comingUp.entries[0]).meetings.isEmpty()) << name;
        EXPECT_FALSE(std::get<ComingUpEntry>(comingUp.entries[0]).watching) << name;
        EXPECT_EQ(glanceSnapshot(now, true, group).glance.tasks.size(), 5) << name;
    };
    // Has to run first, while no test step has written the file yet.
    expectNothing("missing");
    writeRaw("{not json");
    expectNothing("not JSON");
    writeRaw("[1, 2]");
    expectNothing("not an object");
    // Valid JSON with the wrong contents: a task with only an id, a string for the signed-in flag,
    // a meeting without times and a string where the calendars belong.
    writeRaw(R"({"glance": {"tasks": [{"id": "t"}], "entries": [], "chats": []}, "glance.signed-in": "yes",)"
             R"( "upcoming.meetings": [{"id": "m", "title": "x"}], "upcoming.calendars": "work"})");
    expectNothing("wrong shapes");
    // A good, signed-in glance goes in first, so that only the lost permissions can make it read
    // as nothing.
    writeGlance(Glance{{{"t1", "Task", "", ""}}, {}, {}}, true, group);
    ASSERT_TRUE(QFile::setPermissions(group.filePath(), QFileDevice::Permissions()));
    // Root may open the file whatever its permissions, and then there is no unreadable state to
    // test.
    if (QFile(group.filePath()).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with the right to read any file";
    expectNothing("unreadable");
}

TEST_F(TimelinesTest, TheRunnerShowsTheEntryForNowAndWakesAtTheNextDate) {
    QDateTime clock = now;
    writeMeetings({meeting("a", 630, 2430)});
    // The runner asks this lambda for the time, so assigning to clock moves its time without
    // waiting.
    TimelineRunner runner(QString::fromLatin1(WidgetKind::comingUp), group, [&] { return clock; });
    // Attached before the first reload, which therefore counts as a change.
    QSignalSpy changes(&runner, &TimelineRunner::entryChanged);
    runner.reload();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(entryDate(runner.current()), now);
    EXPECT_NEAR(runner.nextWakeMs(), 300'000, 1000);

    // At 620 the latest entry already due is the one at 600, and the next is the meeting's start
    // at 630, ten seconds away.
    clock = now.addSecs(620);
    runner.recheck();
    EXPECT_EQ(entryDate(runner.current()), now.addSecs(600));
    EXPECT_NEAR(runner.nextWakeMs(), 10'000, 1000);
    clock = now.addSecs(630);
    runner.recheck();
    EXPECT_EQ(entryDate(runner.current()), now.addSecs(630));
    // Three changes so far: the reload, the step at 600 and the start at 630.
    EXPECT_EQ(changes.size(), 3);
    // The same moment again changes nothing.
    runner.recheck();
    EXPECT_EQ(changes.size(), 3);

    // After a suspend past the reload date a new timeline starts from the new now.
    writeMeetings({});
    // Three hours is past the reload date at 7200 seconds, so recheck has to read the store again
    // and finds it emptied.
    clock = now.addSecs(3 * 3600);
    runner.recheck();
    EXPECT_EQ(entryDate(runner.current()), clock);
    EXPECT_EQ(runner.timeline().reloadAfter, clock.addSecs(7200));
    EXPECT_TRUE(std::get<ComingUpEntry>(runner.current()).meetings.isEmpty());

    // The clock set back: the first entry, and a wake at the next one.
    clock = clock.addSecs(-600);
    // Ten minutes before the first entry no entry is due, so the first one stays rather than
    // nothing.
    runner.recheck();
    EXPECT_EQ(entryDate(runner.current()), now.addSecs(3 * 3600));
}

TEST_F(TimelinesTest, TheClockWatchNoticesOnlyAJumpOrASuspend) {
    // check takes the wall clock and then the monotonic clock, both in milliseconds, and looks at
    // how differently they moved.
    ClockJumpWatch watch;
    QSignalSpy jumps(&watch, &ClockJumpWatch::jumped);
    // The first reading has nothing to be compared with, so it cannot be a jump.
    EXPECT_FALSE(watch.check(1'000'000, 50'000));
    EXPECT_FALSE(watch.check(1'060'000, 110'000));
    // The wall clock gained 64,000 and the monotonic one 60,000. Four seconds apart is still
    // ordinary drift.
    EXPECT_FALSE(watch.check(1'124'000, 170'000));
    // Slept an hour: the wall clock moved, the monotonic one did not.
    EXPECT_TRUE(watch.check(4'784'000, 230'000));
    // The clock set back by ten minutes.
    EXPECT_TRUE(watch.check(4'244'000, 290'000));
    // One signal for each check that returned true: the clocks came 3,600,000 apart after the
    // sleep and 600,000 apart when the clock was set back.
    EXPECT_EQ(jumps.size(), 2);
}
