/*
 * Tests the stores that keep glance data and upcoming meetings as JSON keys in one group file, and
 * the reload notices kept in a second file beside it. Each test gets a fresh temporary folder
 * through the fixture, writes through a store function or plants raw bytes, then checks the return
 * value, what the readers give back and often the file itself. A store write first compares with
 * what is on disk, so its result depends on the calls before it. The last tests follow a reload
 * request from the group to a watcher's signal.
 */
#include "client/AppGroup.h"
#include "client/GlanceStore.h"
#include "client/UpcomingMeetingsStore.h"
#include "client/WidgetKind.h"
#include "client/WidgetReloadWatcher.h"

#include "support/Await.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace nolvar;

namespace {

const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

class AppGroupTest : public testing::Test {
protected:
    // Must stay declared before the group, whose path is built from it during construction. The
    // folder is removed again when the fixture is destroyed.
    QTemporaryDir dir;
    // A folder that does not exist yet, as on a first run.
    AppGroup group{dir.path() + "/config/nolvar"};

    // A file that cannot be opened gives the same empty array as an empty file, so callers cannot
    // tell the two apart.
    QByteArray fileBytes() const {
        QFile file(group.filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Plants exact bytes without going through the stores, which is how damaged or foreign
    // contents get on disk. A failed assertion leaves only this helper; the calling test goes on.
    void setFile(const QByteArray& bytes) const {
        QDir().mkpath(group.folder());
        QFile file(group.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Looks at the raw JSON on disk instead of asking the store readers, so a test can check the
    // written form apart from the decoding.
    JSON stored(const char* key) const { return AppGroup::contentsOf(fileBytes()).value(key); }
    // The mask drops the file type bits, leaving the permissions with the set-id and sticky bits,
    // so a plain 0600 compares equal. A path that cannot be examined gives 0.
    static mode_t modeOf(const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }
    // Gives 0 for a missing file, so the first write of a group also shows up as a change of
    // inode.
    static ino_t inodeOf(const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
    }
};

GlanceTask task(const char* id, const char* title = "Task") {
    return {id, title, "2025-03-04", ""};
}

// Leaving out the date gives an entry whose progress, 1 of 3, has no time attached. That differs
// from passing an invalid QDateTime, which is a set but unusable value.
GlanceEntry entry(const char* id, std::optional<QDateTime> at = std::nullopt) {
    return {id, "Entry", "seance", "2025-03-01", "", "pending", 1, 3, at};
}

const QString ask = WidgetKind::ask;
const QString tasks = WidgetKind::tasks;
const QString brain = WidgetKind::brain;

// The steps share one group file, so each expected list is the difference from the step before and
// the order of steps matters. Chats map to ask, tasks to tasks and entries to brain, while a
// change of the signed-in flag names all three, whatever the lists did.
TEST_F(AppGroupTest, GlanceWritesReturnTheKindsToReload) {
    struct Step {
        const char* what;
        Glance glance;
        bool signedIn;
        QStringList kinds;
    };
    const QList<Step> steps = {
        {"first write: the flag changed from absent", {{task("t1")}, {}, {}}, true, {ask, tasks, brain}},
        {"same again", {{task("t1")}, {}, {}}, true, {}},
        {"a chat added", {{task("t1")}, {}, {{"c1", "Plans"}}}, true, {ask}},
        {"one chat retitled", {{task("t1")}, {}, {{"c1", "Plans, again"}}}, true, {ask}},
        {"a task added", {{task("t1"), task("t2")}, {}, {{"c1", "Plans, again"}}}, true, {tasks}},
        {"two tasks reordered", {{task("t2"), task("t1")}, {}, {{"c1", "Plans, again"}}}, true, {tasks}},
        {"an entry without a date",
         {{task("t2"), task("t1")}, {entry("e1")}, {{"c1", "Plans, again"}}},
         true,
         {brain}},
        {"its progress gets a date",
         {{task("t2"), task("t1")}, {entry("e1", reference.addSecs(60))}, {{"c1", "Plans, again"}}},
         true,
         {brain}},
        {"signed out with empty lists", {}, false, {ask, tasks, brain}},
        {"signed out again", {}, false, {}},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(writeGlance(step.glance, step.signedIn, group), step.kinds) << step.what;
        EXPECT_EQ(readGlance(group), step.glance) << step.what;
        // Both keys are stored on every call, also when nothing changed.
        EXPECT_EQ(stored("glance.signed-in"), JSON(step.signedIn)) << step.what;
        EXPECT_TRUE(stored("glance").isObject()) << step.what;
    }
}

// A missing flag reads as signed out, so storing false for the first time is no change. Storing
// true first, as in the step table above, does reload all three kinds.
TEST_F(AppGroupTest, FirstSignedOutWriteOfNothingReloadsNothing) {
    EXPECT_EQ(writeGlance({}, {}, {}, false, group), QStringList());
    EXPECT_FALSE(readGlanceSignedIn(group));
}

// Dates are stored as seconds since the start of 2001 in UTC. The entry dated exactly then must
// keep progressAt as 0, while the entry without a date has no such key at all, so zero and absent
// stay distinct. The text comparison also pins the sorted key order.
TEST_F(AppGroupTest, GlanceKeepsItsJSONForm) {
    writeGlance({task("t1")}, {entry("e1", reference.addSecs(3600)), entry("e2", reference), entry("e3")},
                {{"c1", "Plans"}}, true, group);
    EXPECT_EQ(
        stored("glance").encoded(),
        R"({"chats":[{"id":"c1","title":"Plans"}],"entries":[)"
        R"({"day":"2025-03-01","id":"e1","kind":"seance","progressAt":3600,"progressDone":1,"progressTotal":3,"state":"pending","summary":"","title":"Entry"},)"
        R"({"day":"2025-03-01","id":"e2","kind":"seance","progressAt":0,"progressDone":1,"progressTotal":3,"state":"pending","summary":"","title":"Entry"},)"
        R"({"day":"2025-03-01","id":"e3","kind":"seance","progressDone":1,"progressTotal":3,"state":"pending","summary":"","title":"Entry"}],)"
        R"("tasks":[{"due":"2025-03-04","id":"t1","owner":"","title":"Task"}]})");
    EXPECT_TRUE(readGlanceSignedIn(group));
}

TEST_F(AppGroupTest, GlanceDatesKeepTheirMilliseconds) {
    const QDateTime at = QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0, 250), Qt::UTC).toLocalTime();
    writeGlance({}, {entry("e1", at)}, {}, true, group);
    EXPECT_EQ(readGlance(group).entries.value(0).progressAt, at);
    // From 2001-01-01 to 2025-03-01 is 8825 days, or 762480000 seconds; 9:30 adds 34200 and the
    // 250 milliseconds add .25. The local time used above must not shift this value. A quarter is
    // exact in binary, so plain equality is fine.
    EXPECT_EQ(stored("glance")["entries"].arrayValue()[0]["progressAt"].numberValue(), 762514200.25);
}

TEST_F(AppGroupTest, StrictDecodingMakesTheWholeGlanceUnreadable) {
    // Left without its closing brace so that each case can append a progressAt or further keys
    // before closing the object.
    const QByteArray entryOk =
        R"({"id":"e","title":"t","kind":"k","day":"d","summary":"s","state":"","progressDone":1,"progressTotal":2)";
    struct Case {
        QByteArray file;
        bool readable;
    };
    // Unknown keys are ignored and a null progressAt counts as no date. A missing list, a missing
    // or null owner, a number given as text, a fractional count or a glance wrapped in a string
    // makes the whole glance unreadable, not just the item at fault.
    const QList<Case> cases = {
        {R"({"glance":{"tasks":[],"entries":[],"chats":[]}})", true},
        {R"({"glance":{"tasks":[],"entries":[],"chats":[],"more":1}})", true},
        {R"({"glance":{"tasks":[],"entries":[)" + entryOk + R"(,"progressAt":null}],"chats":[]}})", true},
        {R"({"glance":{"tasks":[],"entries":[)" + entryOk + R"(,"progressAt":-3.5,"x":[]}],"chats":[]}})",
         true},
        {R"({"glance":{"tasks":[],"entries":[]}})", false},
        {R"({"glance":{"tasks":{},"entries":[],"chats":[]}})", false},
        {R"({"glance":{"tasks":[{"id":"t","title":"x","due":""}],"entries":[],"chats":[]}})", false},
        {R"({"glance":{"tasks":[{"id":"t","title":"x","due":"","owner":null}],"entries":[],"chats":[]}})",
         false},
        {R"({"glance":{"tasks":[],"entries":[)" + entryOk +
             R"(,"progressAt":"2025-03-01T09:30:00Z"}],"chats":[]}})",
         false},
        {R"({"glance":{"tasks":[],"entries":[{"id":"e","title":"t","kind":"k","day":"d","summary":"s","state":"","progressDone":"1","progressTotal":2}],"chats":[]}})",
         false},
        {R"({"glance":{"tasks":[],"entries":[{"id":"e","title":"t","kind":"k","day":"d","summary":"s","state":"","progressDone":1.5,"progressTotal":2}],"chats":[]}})",
         false},
        {R"({"glance":{"tasks":[],"entries":[],"chats":[7]}})", false},
        {R"({"glance":"{\"tasks\":[],\"entries\":[],\"chats\":[{\"id\":\"c\",\"title\":\"t\"}]}"})", false},
        {R"([{"glance":{}}])", false},
        {"not json at all", false},
        {"", false},
    };
    for (const Case& c : cases) {
        setFile(c.file);
        const Glance glance = readGlance(group);
        // Some readable cases hold only empty lists, for which isEmpty would be true after success
        // and failure alike. They are therefore decoded directly, where success shows as a value.
        if (c.readable)
            EXPECT_TRUE(Glance::fromJSON(stored("glance")).has_value()) << c.file.constData();
        else
            EXPECT_TRUE(glance.isEmpty()) << c.file.constData();
    }
    setFile(R"({"glance":{"tasks":[],"entries":[)" + entryOk + R"(,"progressAt":null}],"chats":[]}})");
    ASSERT_EQ(readGlance(group).entries.size(), 1);
    EXPECT_FALSE(readGlance(group).entries[0].progressAt);
}

TEST_F(AppGroupTest, AFlagThatIsNotABooleanReadsAsSignedOut) {
    setFile(R"({"glance.signed-in":"true"})");
    EXPECT_FALSE(readGlanceSignedIn(group));
    // ...so a signed-in write counts as a change of the flag.
    EXPECT_EQ(writeGlance({}, {}, {}, true, group), (QStringList{ask, tasks, brain}));
}

// Cut-off JSON is treated as empty lists and a signed-out flag. Writing one entry while signed out
// thus differs in the entries alone, and only brain is returned.
TEST_F(AppGroupTest, ADamagedGroupIsRewrittenAndCompareAgainstEmptyLists) {
    setFile("{\"glance\":{\"tasks\":[");
    EXPECT_EQ(writeGlance({}, {entry("e1")}, {}, false, group), QStringList{brain});
    EXPECT_EQ(readGlance(group).entries.size(), 1);
}

TEST_F(AppGroupTest, AGroupThatCannotBeOpenedStoresNothing) {
    // A folder where the file should be: it exists but cannot be read, for root too.
    ASSERT_TRUE(QDir().mkpath(group.filePath()));
    EXPECT_TRUE(readGlance(group).isEmpty());
    EXPECT_FALSE(readGlanceSignedIn(group));
    // The flag and the tasks both differ from what was read, yet no kind is returned: nothing was
    // stored, so a reload would show nothing new.
    EXPECT_EQ(writeGlance({task("t1")}, {}, {}, true, group), QStringList());
    EXPECT_FALSE(writeUpcomingMeetings({}, {}, group));
    EXPECT_TRUE(QFileInfo(group.filePath()).isDir());
}

TEST_F(AppGroupTest, AGlanceThatCannotBeEncodedStoresNothing) {
    writeGlance({task("t1")}, {}, {}, true, group);
    const QByteArray before = fileBytes();
    // The date is present but invalid, so it has no number to be stored as. The whole write is
    // given up, including the changed flag and the emptied task list, and the earlier bytes stay
    // as they were.
    EXPECT_EQ(writeGlance({}, {entry("e1", QDateTime())}, {}, false, group), QStringList());
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(AppGroupTest, FilesAreReadableByTheUserAlone) {
    writeGlance({task("t1")}, {}, {}, true, group);
    EXPECT_EQ(modeOf(group.filePath()), mode_t(0600));
    // An older copy that others could read is tightened on the next write.
    ASSERT_EQ(::chmod(QFile::encodeName(group.filePath()).constData(), 0644), 0);
    writeGlance({}, {}, {}, false, group);
    EXPECT_EQ(modeOf(group.filePath()), mode_t(0600));
    ASSERT_TRUE(group.requestReload({ask}));
    EXPECT_EQ(modeOf(group.reloadFilePath()), mode_t(0600));
}

// Both stores share one file, so each write has to carry over the other's keys. The second
// calendar makes the last meetings write a real change; an unchanged one would be skipped and
// prove nothing.
TEST_F(AppGroupTest, TheStoresKeepEachOthersKeys) {
    writeUpcomingMeetings({}, {"cal"}, group);
    writeGlance({task("t1")}, {}, {}, true, group);
    EXPECT_EQ(readUpcomingCalendars(group), QStringList{"cal"});
    writeUpcomingMeetings({}, {"cal", "b"}, group);
    EXPECT_EQ(readGlance(group).tasks.size(), 1);
    EXPECT_TRUE(readGlanceSignedIn(group));
}

// Start and end are offsets in seconds from the reference date, the same numbers that end up in
// the JSON.
UpcomingMeeting meeting(const char* id, qint64 startSecs, qint64 endSecs, const char* uid = "u") {
    return {id, uid, QString("Meeting ") + id, reference.addSecs(startSecs), reference.addSecs(endSecs)};
}

// Each step is compared with the one before it, so their order matters. The first write of nothing
// still counts as a change because the keys are absent, while the second finds them and is
// skipped. Meetings are compared in order, calendars as a set.
TEST_F(AppGroupTest, MeetingsAreStoredOnlyWhenSomethingChanged) {
    const QList<UpcomingMeeting> two = {meeting("a", 0, 3600), meeting("b", 7200, 9000)};
    struct Step {
        const char* what;
        QList<UpcomingMeeting> meetings;
        QSet<QString> calendars;
        bool stored;
    };
    const QList<Step> steps = {
        {"first write of nothing", {}, {}, true},
        {"nothing again", {}, {}, false},
        {"two meetings", two, {"work"}, true},
        {"the same", two, {"work"}, false},
        {"one more calendar", two, {"work", "home"}, true},
        {"the same set built the other way", two, {"home", "work"}, false},
        {"an end one second later",
         {meeting("a", 0, 3601), meeting("b", 7200, 9000)},
         {"home", "work"},
         true},
        {"another order", {meeting("b", 7200, 9000), meeting("a", 0, 3601)}, {"home", "work"}, true},
        {"access lost", {}, {}, true},
    };
    for (const Step& step : steps) {
        // Taken before the write, since a stored write is expected to put a new file in place of
        // the old one. Rewriting the same file in place would keep the inode and fail the check
        // below.
        const ino_t before = inodeOf(group.filePath());
        EXPECT_EQ(writeUpcomingMeetings(step.meetings, step.calendars, group), step.stored) << step.what;
        // Nothing is written when nothing changed: the file is the very same one.
        EXPECT_EQ(inodeOf(group.filePath()) != before, step.stored) << step.what;
        EXPECT_EQ(readUpcomingMeetings(group), step.meetings) << step.what;
    }
}

TEST_F(AppGroupTest, MeetingsKeepTheirJSONForm) {
    // A start before the reference date is stored as a negative number. The calendars come from an
    // unordered set and are stored sorted by character code, not by language rules: Z comes before
    // a, and é after b.
    writeUpcomingMeetings({meeting("e1", 0, 3600, ""), meeting("e2", -30, 1)}, {"b", "a", "é", "Z"}, group);
    EXPECT_EQ(stored("upcoming.meetings").encoded(),
              R"([{"end":3600,"id":"e1","start":0,"title":"Meeting e1","uid":""},)"
              R"({"end":1,"id":"e2","start":-30,"title":"Meeting e2","uid":"u"}])");
    EXPECT_EQ(readUpcomingCalendars(group), (QStringList{"Z", "a", "b", "é"}));
}

TEST_F(AppGroupTest, EqualMeetingsGiveEqualBytes) {
    // A second group is needed because writing equal meetings to the first would be skipped,
    // leaving no second set of bytes to compare.
    AppGroup other(dir.path() + "/other");
    UpcomingMeeting local = meeting("a", 0, 3600);
    local.start = local.start.toLocalTime();
    local.end = local.end.toTimeZone(QTimeZone("Asia/Tokyo"));
    // QDateTime compares moments, not time zones, so these count as equal. The stored bytes must
    // then be equal too, whatever the zone or the order in which the calendar set was built.
    ASSERT_EQ(local, meeting("a", 0, 3600));
    writeUpcomingMeetings({local}, {"x", "y"}, group);
    writeUpcomingMeetings({meeting("a", 0, 3600)}, {"y", "x"}, other);
    QFile otherFile(other.filePath());
    ASSERT_TRUE(otherFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(fileBytes(), otherFile.readAll());
}

// The meetings and calendars passed in are the same as before, but a missing key must not be taken
// for an unchanged one. The write has to happen and bring the list back.
TEST_F(AppGroupTest, ARemovedCalendarListIsStoredAgain) {
    writeUpcomingMeetings({meeting("a", 0, 60)}, {"work"}, group);
    JSONObject contents = *group.read();
    contents.remove("upcoming.calendars");
    ASSERT_TRUE(group.write(contents));
    EXPECT_TRUE(writeUpcomingMeetings({meeting("a", 0, 60)}, {"work"}, group));
    EXPECT_EQ(readUpcomingCalendars(group), QStringList{"work"});
}

// Meetings and calendars are decoded separately, each as a whole. One meeting without a uid
// empties the meeting list, and one number among the calendars makes that list absent.
TEST_F(AppGroupTest, MeetingReadersFailQuietly) {
    EXPECT_TRUE(readUpcomingMeetings(group).isEmpty());
    EXPECT_FALSE(readUpcomingCalendars(group));
    setFile(R"({"upcoming.meetings":[{"id":"a","uid":"","title":"t","start":0,"end":60},)"
            R"({"id":"b","title":"t","start":0,"end":60}],"upcoming.calendars":["a",1]})");
    EXPECT_TRUE(readUpcomingMeetings(group).isEmpty());
    EXPECT_FALSE(readUpcomingCalendars(group));
    setFile(
        R"({"upcoming.meetings":[{"id":"a","uid":"","title":"t","start":"0","end":60}],"upcoming.calendars":[]})");
    EXPECT_TRUE(readUpcomingMeetings(group).isEmpty());
    // Readable although the meetings beside it are not. An empty stored list is a value, unlike
    // the absent result expected above for a missing or malformed one.
    EXPECT_EQ(readUpcomingCalendars(group), QStringList());
    // The second meeting has an invalid start, which cannot be encoded, so the write reports that
    // nothing was stored.
    EXPECT_FALSE(
        writeUpcomingMeetings({meeting("a", 0, 60), {"b", "", "", QDateTime(), reference}}, {}, group));
}

TEST_F(AppGroupTest, ReloadNoticesReachTheWatcher) {
    // Has to exist before the requests below, because notices given earlier are not reported.
    WidgetReloadWatcher watcher(group);
    QStringList heard;
    QObject::connect(&watcher, &WidgetReloadWatcher::reloadRequested,
                     [&](const QStringList& kinds) { heard += kinds; });

    ASSERT_TRUE(group.requestReload({QString(WidgetKind::comingUp)}));
    EXPECT_TRUE(test::spinUntil([&] { return heard == QStringList{WidgetKind::comingUp}; }))
        << heard.join(",").toStdString();

    // Two notices in quick succession: the watcher may see them at once, but hears every kind.
    heard.clear();
    ASSERT_TRUE(group.requestReload({ask}));
    // A kind repeated within one request counts once: tasks is heard a single time and its counter
    // ends at 1.
    ASSERT_TRUE(group.requestReload({tasks, brain, tasks}));
    EXPECT_TRUE(test::spinUntil([&] { return heard.size() >= 3; }));
    // The kinds may arrive in one signal or in several, so only the sorted collection is compared.
    heard.sort();
    EXPECT_EQ(heard, (QStringList{ask, brain, tasks}));

    const QMap<QString, qint64> counters = group.reloadCounters();
    EXPECT_EQ(counters.value(ask), 1);
    EXPECT_EQ(counters.value(tasks), 1);
    EXPECT_EQ(counters.value(WidgetKind::comingUp), 1);
}

TEST_F(AppGroupTest, AWatcherIgnoresNoticesGivenBeforeItStarted) {
    ASSERT_TRUE(group.requestReload({ask}));
    // The counters found at construction are the starting point, so the request above is already
    // accounted for. Calling check directly makes the test independent of file system events and
    // needs no waiting.
    WidgetReloadWatcher watcher(group);
    QSignalSpy spy(&watcher, &WidgetReloadWatcher::reloadRequested);
    watcher.check();
    EXPECT_EQ(spy.count(), 0);
    // The group file itself changing is no notice.
    writeGlance({task("t1")}, {}, {}, true, group);
    watcher.check();
    EXPECT_EQ(spy.count(), 0);
}

} // namespace
