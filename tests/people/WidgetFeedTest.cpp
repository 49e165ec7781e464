// The widget feed against the stand-in service, on a manual clock and a private app group: when it refreshes,
// what each part of a refresh keeps or replaces, and that nothing it started writes a signed-in glance after
// a sign-out.

#include "people/WidgetFeed.h"
#include "client/GlanceStore.h"
#include "client/TokenStore.h"
#include "client/WidgetKind.h"
#include "people/GlanceRules.h"
#include "session/AppModel.h"
#include "support/ServiceFixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Sent with the later due day first and with a done task among them, so a refresh has to sort by
// due day and leave out the done one: t1, then t2.
const std::string tasksReply = R"({"tasks":[{"id":"t2","title":"Later","due":"2026-03-09"},)"
                               R"({"id":"t1","title":"Soon","due":"2026-03-02"},)"
                               R"({"id":"t0","title":"Done","done_at":"2026-03-01T10:00:00Z"}]})";
// The summary carries a heading mark, which must be gone from the stored entry.
const std::string brainReply =
    R"({"memories":[{"id":"m1","title":"Kickoff","summary":"## Notes","meeting_date":"2026-03-01"}]})";

standin::Reply slow(int status, const std::string& body, int ms) {
    standin::Reply reply = standin::Reply::json(status, body);
    reply.delayMs = ms;
    return reply;
}

} // namespace

// The model gets no feed port here; the tests call the feed directly. The feed stands after the
// model and is destroyed before it, so the model it was started with outlives it.
class WidgetFeedTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        store->items.insert(TokenStore::deviceTokenKey, "tok-1");
        service.on("GET", "/api/tasks", standin::Reply::json(200, tasksReply));
        service.on("GET", "/api/brain", standin::Reply::json(200, brainReply));
    }

    Glance stored() const { return readGlance(group); }
    bool signedIn() const { return readGlanceSignedIn(group); }
    // Counts the refreshes that have asked the service, where refreshCount() goes up when one has
    // ended.
    int asked() const { return service.count("GET", "/api/tasks"); }

    QTemporaryDir dir;
    AppGroup group{dir.path()};
    AppModel model{clock};
    WidgetFeed feed{clock, group};
    QSignalSpy writes{&feed, &WidgetFeed::written};
};

TEST_F(WidgetFeedTest, RefreshesAtOnceThenSixHundredSecondsAfterEachRefreshEnds) {
    service.on("GET", "/api/tasks", slow(200, tasksReply, 300));
    feed.startWidgetFeed(&model);
    ASSERT_TRUE(spinUntil([&] { return asked() == 1; }));
    // The clock moves while the first refresh waits for the service; the next wait starts when it ends.
    clock->advance(400 * 1000);
    ASSERT_TRUE(spinUntil([&] { return feed.refreshCount() == 1; }));
    EXPECT_TRUE(signedIn());
    ASSERT_EQ(stored().tasks.size(), 2);
    EXPECT_EQ(stored().tasks[0].id, "t1");
    ASSERT_EQ(stored().entries.size(), 1);
    EXPECT_EQ(stored().entries[0].summary, "Notes");
    EXPECT_EQ(group.reloadCounters().value(WidgetKind::tasks), 1);

    // The first refresh ended at 400 s on the clock. 200 s more makes 600, where a wait counted
    // from the start would already have run out; 399 more makes 999, and the last second reaches
    // 1000 = 400 + 600. The third refresh comes in the same way at 1600.
    const struct {
        int advanceMs;
        int refreshes;
    } steps[] = {{200 * 1000, 1}, {399 * 1000, 1}, {1000, 2}, {599 * 1000, 2}, {1000, 3}};
    for (const auto& step : steps) {
        clock->advance(step.advanceMs);
        if (step.refreshes > feed.refreshCount()) {
            ASSERT_TRUE(spinUntil([&] { return feed.refreshCount() == step.refreshes; }));
        }
        // Gives a refresh that came too early the real time to finish and be counted.
        QTest::qWait(50);
        EXPECT_EQ(feed.refreshCount(), step.refreshes);
    }
    // An unchanged glance reloads nothing.
    EXPECT_EQ(group.reloadCounters().value(WidgetKind::tasks), 1);
}

TEST_F(WidgetFeedTest, AFailedPartKeepsWhatIsStoredAndAWrongShapeEmptiesIt) {
    writeGlance({GlanceTask{"old", "Old task", "", ""}},
                {GlanceEntry{"olde", "Old", "note", "2026-01-01", "", "", 0, 1, {}}}, {}, false, group);
    // The cases build on each other. The first keeps the old task and takes in m1, the second
    // replaces the tasks and keeps that m1, and the third, answered with 200 but in the wrong
    // shape, empties both.
    const struct {
        standin::Reply tasks;
        standin::Reply brain;
        QStringList taskIds;
        QStringList entryIds;
    } cases[] = {
        {standin::Reply::json(500, R"({"error":"down"})"),
         standin::Reply::json(200, brainReply),
         {"old"},
         {"m1"}},
        {standin::Reply::json(200, tasksReply), standin::Reply::json(503, "{}"), {"t1", "t2"}, {"m1"}},
        {standin::Reply::json(200, R"({"tasks":{}})"), standin::Reply::json(200, R"([])"), {}, {}},
    };
    int refreshes = 0;
    for (const auto& c : cases) {
        service.on("GET", "/api/tasks", c.tasks);
        service.on("GET", "/api/brain", c.brain);
        // Starting again refreshes at once, so the clock need not move between the cases. The
        // count of refreshes runs on across the starts.
        feed.startWidgetFeed(&model);
        ASSERT_TRUE(spinUntil([&] { return feed.refreshCount() == refreshes + 1; }));
        ++refreshes;
        QStringList taskIds, entryIds;
        for (const GlanceTask& t : stored().tasks)
            taskIds.append(t.id);
        for (const GlanceEntry& e : stored().entries)
            entryIds.append(e.id);
        EXPECT_EQ(taskIds, c.taskIds);
        EXPECT_EQ(entryIds, c.entryIds);
        EXPECT_TRUE(signedIn());
    }
}

TEST_F(WidgetFeedTest, WithoutATokenNothingIsAskedAndTheGlanceIsSignedOut) {
    // A signed-in glance left from before, which the feed has to overwrite and not merely leave
    // alone.
    writeGlance({GlanceTask{"old", "Old task", "", ""}}, {}, {}, true, group);
    store->items.clear();
    feed.startWidgetFeed(&model);
    ASSERT_TRUE(spinUntil([&] { return !feed.isRunning(); }));
    EXPECT_EQ(asked(), 0);
    EXPECT_EQ(service.count("GET", "/api/brain"), 0);
    EXPECT_FALSE(signedIn());
    EXPECT_TRUE(stored().isEmpty());
    // Twice the interval, to show that the loop has ended and is not just waiting for its next
    // turn.
    clock->advance(WidgetFeed::intervalMs * 2);
    QTest::qWait(50);
    EXPECT_EQ(asked(), 0);
}

// A sign-out while the refresh's requests are out, by the user or by a 401 on one of them, leaves only the
// signed-out glance, and a task list that loads after it publishes nothing.
TEST_F(WidgetFeedTest, ASignOutDuringARefreshLeavesNoSignedInGlance) {
    const struct {
        const char* name;
        standin::Reply tasks;
        bool userSignsOut;
    } cases[] = {
        {"user signs out", slow(200, tasksReply, 400), true},
        {"401 on the tasks", slow(401, R"({"error":"signed out"})", 200), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before ended signed out, so the token is put back. The glance starts out empty
        // and signed out, and the log is cleared so that two requests can be counted from zero.
        store->items.insert(TokenStore::deviceTokenKey, "tok-1");
        writeGlance({}, {}, {}, false, group);
        service.clearLog();
        service.on("GET", "/api/tasks", c.tasks);
        service.on("GET", "/api/brain", slow(200, brainReply, 400));
        // Lives for one case only. The feed holds on to it, so the sign-out has to have stopped
        // the feed before the case ends.
        AppModel signedInModel(clock);
        feed.startWidgetFeed(&signedInModel);
        ASSERT_TRUE(service.waitForRequests(2, 5000));
        // In the other case the test does nothing here: the 401 itself must remove the token and
        // stop the feed.
        if (c.userSignsOut) {
            store->items.remove(TokenStore::deviceTokenKey);
            feed.stopWidgetFeed();
        }
        // In the 401 case the answer may still be on its way when this is published, so anything
        // written now must be wiped by the sign-out that follows.
        feed.publishGlanceTasks(
            glanceTasks({TaskRow{"late", "", "Loaded late", "", "", "", "", "", "", ""}}));
        // Longer than the slowest answer, 400 ms, so a late write would have happened by now.
        QTest::qWait(900);
        ServiceFixture::settle();
        EXPECT_FALSE(store->items.contains(TokenStore::deviceTokenKey));
        EXPECT_FALSE(signedIn());
        EXPECT_TRUE(stored().isEmpty());
        EXPECT_FALSE(feed.isRunning());
    }
}

TEST_F(WidgetFeedTest, StartingTwiceLeavesOneLoop) {
    feed.startWidgetFeed(&model);
    feed.startWidgetFeed(&model);
    ASSERT_TRUE(spinUntil([&] { return feed.refreshCount() >= 1; }));
    QTest::qWait(100);
    // The first start may have sent its request before the second took over, so the count is taken
    // as it is and only the growth after it is checked. Two loops would add two.
    const int first = asked();
    EXPECT_EQ(feed.refreshCount(), 1) << "the first start's refresh was superseded";
    clock->advance(WidgetFeed::intervalMs);
    ASSERT_TRUE(spinUntil([&] { return feed.refreshCount() == 2; }));
    QTest::qWait(100);
    EXPECT_EQ(asked(), first + 1);
}

TEST_F(WidgetFeedTest, PublishedPartsReplaceOnlyTheirOwn) {
    writeGlance({}, {GlanceEntry{"e", "Entry", "note", "2026-01-01", "", "", 0, 1, {}}},
                {GlanceChat{"c0", "Old chat"}}, true, group);
    // Eight chats go in and six are kept; the old c0 is replaced, not added to.
    QList<ChatSummary> chats;
    for (int i = 0; i < 8; ++i)
        chats.append(ChatSummary{QString("c%1").arg(i + 1), "Chat", std::nullopt, {}});
    feed.publishGlanceChats(chats);
    ASSERT_TRUE(spinUntil([&] { return stored().chats.size() == 6; }));
    EXPECT_EQ(stored().entries.size(), 1);

    feed.publishGlanceTasks(glanceTasks({TaskRow{"d", "", "Done", "", "", "", "", "2026-03-01", "", ""},
                                         TaskRow{"o", "", "Open", "", "", "", "", "", "", ""}}));
    ASSERT_TRUE(spinUntil([&] { return stored().tasks.size() == 1; }));
    EXPECT_EQ(stored().tasks[0].id, "o");
    EXPECT_EQ(stored().chats.size(), 6);

    // An empty list is news like any other and clears the stored chats.
    feed.publishGlanceChats({});
    ASSERT_TRUE(spinUntil([&] { return stored().chats.isEmpty(); }));

    store->items.clear();
    // Both calls below would change the glance if they were let through: the chats are empty and
    // one task is stored.
    const int before = writes.size();
    feed.publishGlanceChats(chats);
    feed.publishGlanceTasks({});
    QTest::qWait(50);
    EXPECT_EQ(writes.size(), before) << "nothing is published without a device token";
    EXPECT_TRUE(stored().chats.isEmpty());
    EXPECT_EQ(stored().tasks.size(), 1);
}
