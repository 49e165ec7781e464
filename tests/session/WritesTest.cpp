#include "session/Writes.h"
#include "tests/session/SessionFixture.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using standin::Reply;

namespace {

class WritesTest : public SessionFixture {
protected:
    Writes::Change patchTask(int* reloads, QPointer<QObject> view = {}) {
        Writes::Change change;
        change.request = [](const API& api) {
            return api.patch("/api/tasks/t1", JSON::object({{"done", true}}));
        };
        change.done = "Ticked off";
        change.failed = "The task wasn't ticked off.";
        change.reload = [reloads, view, hadView = !view.isNull()]() -> QCoro::Task<> {
            if (!hadView || view)
                ++*reloads;
            co_return;
        };
        return change;
    }
};

// A model whose reload reads the list again; a plain touch stands for a reload that is not awaited.
class ReloadedList : public QObject {
public:
    QCoro::Task<> load() {
        QPointer<ReloadedList> self(this);
        auto read = API(this).get("/api/tasks");
        const Result<JSON> reply = co_await std::move(read);
        if (self && reply)
            ++loads;
    }
    void touch() { ++touches; }

    int loads = 0;
    int touches = 0;
};

} // namespace

TEST_F(WritesTest, ARunReloadsAfterASuccessWhileTheModelIsThere) {
    bootSignedIn();
    Reply slow = Reply::json(200, "{}");
    slow.delayMs = 200;
    service.on("PATCH", "/api/tasks/t1", slow);
    service.on("PATCH", "/api/tasks/t2", Reply::json(422, R"({"error":"That task is closed."})"));
    service.on("GET", "/api/tasks", Reply::json(200, R"({"tasks":[]})"));
    Writes& writes = model->writes();
    const auto patch = [&](const char* path) {
        return writes.api().patch(path, JSON::object({{"done", true}}));
    };
    const QString notTicked = "The task wasn't ticked off.";

    // The reply comes back once the reload has read the list.
    ReloadedList list;
    const QPointer<ReloadedList> shown(&list);
    auto reply =
        await(writes.run(notTicked, patch("/api/tasks/t1"), Writes::reloadOf(shown, &ReloadedList::load)));
    ASSERT_TRUE(reply && *reply);
    EXPECT_EQ(list.loads, 1);
    reply =
        await(writes.run(notTicked, patch("/api/tasks/t1"), Writes::reloadOf(shown, &ReloadedList::touch)));
    ASSERT_TRUE(reply && *reply);
    EXPECT_EQ(list.touches, 1);

    // A refused change reloads nothing and says why.
    reply =
        await(writes.run(notTicked, patch("/api/tasks/t2"), Writes::reloadOf(shown, &ReloadedList::load)));
    ASSERT_TRUE(reply);
    EXPECT_FALSE(*reply);
    EXPECT_EQ(list.loads, 1);
    // It says which change failed, then why.
    EXPECT_EQ(toastTexts(), QStringList{"The task wasn't ticked off. That task is closed."});

    // One that failed on the service's side or on the way may be stored all the same (its reply lost):
    // the list is read again after its failure is said.
    service.on("PATCH", "/api/tasks/t3", Reply::json(503, R"({"error":"Busy."})"));
    Reply cut = Reply::json(200, "{}");
    cut.cut = true;
    service.on("PATCH", "/api/tasks/t4", cut);
    for (const char* lost : {"/api/tasks/t3", "/api/tasks/t4"}) {
        SCOPED_TRACE(lost);
        const int loads = list.loads;
        reply = await(writes.run(notTicked, patch(lost), Writes::reloadOf(shown, &ReloadedList::load)));
        ASSERT_TRUE(reply);
        EXPECT_FALSE(*reply);
        EXPECT_EQ(list.loads, loads + 1);
    }

    // The change still lands when its model went while it was on its way.
    auto* gone = new ReloadedList;
    auto running = writes.run(notTicked, patch("/api/tasks/t1"),
                              Writes::reloadOf(QPointer<ReloadedList>(gone), &ReloadedList::load));
    delete gone;
    reply = await(std::move(running));
    ASSERT_TRUE(reply && *reply);
    EXPECT_EQ(service.count("PATCH", "/api/tasks/t1"), 3);
    EXPECT_EQ(service.count("GET", "/api/tasks"), 3);
}

TEST_F(WritesTest, AChangeOutlivesItsViewThenOffersUndo) {
    bootSignedIn();
    Reply slow = Reply::json(200, R"({"ok":true,"undo_id":"u1"})");
    slow.delayMs = 200;
    service.on("PATCH", "/api/tasks/t1", slow);
    service.on("POST", "/api/undo/u1", Reply::json(200, "{}"));
    int reloads = 0;
    auto* view = new QObject;
    auto running = model->writes().change(patchTask(&reloads, view));
    delete view; // the user left the page while the change was on its way
    const auto reply = await(std::move(running));
    ASSERT_TRUE(reply && *reply);
    EXPECT_EQ(service.count("PATCH", "/api/tasks/t1"), 1);
    EXPECT_EQ(reloads, 0); // nothing left to reload
    ASSERT_EQ(model->toasts().items().size(), 1);
    const Toasts::Toast toast = model->toasts().items().first();
    EXPECT_EQ(toast.text, "Ticked off");
    ASSERT_EQ(toast.action, std::optional<QString>("Undo"));
    toast.run();
    EXPECT_TRUE(spinUntil([&] { return service.count("POST", "/api/undo/u1") == 1; }, 3000));
}

TEST_F(WritesTest, ReloadsBeforeTheToastAndAgainAfterUndo) {
    bootSignedIn();
    service.on("PATCH", "/api/tasks/t1", Reply::json(200, R"({"undo_id":"u1"})"));
    service.on("POST", "/api/undo/u1", Reply::json(500, R"({"error":"gone"})"));
    int reloads = 0;
    QObject view;
    ASSERT_TRUE(await(model->writes().change(patchTask(&reloads, &view))));
    EXPECT_EQ(reloads, 1);
    // A failed undo shows nothing and still reloads.
    ASSERT_TRUE(awaitVoid(model->writes().undo("u1", patchTask(&reloads, &view).reload)));
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(toastTexts(), QStringList{"Ticked off"});
    // No undo identifier, no request.
    ASSERT_TRUE(awaitVoid(model->writes().undo(QString(), patchTask(&reloads, &view).reload)));
    EXPECT_EQ(service.count("POST", "/api/undo/"), 0);
    EXPECT_EQ(reloads, 2);
}

TEST_F(WritesTest, AFailureIsADangerToastAndReloadsNothing) {
    bootSignedIn();
    service.on("PATCH", "/api/tasks/t1", Reply::json(422, R"({"error":"That task is closed."})"));
    int reloads = 0;
    QObject view;
    const auto reply = await(model->writes().change(patchTask(&reloads, &view)));
    ASSERT_TRUE(reply);
    EXPECT_FALSE(*reply);
    EXPECT_EQ(reloads, 0);
    ASSERT_EQ(model->toasts().items().size(), 1);
    EXPECT_TRUE(model->toasts().items().first().danger);
    EXPECT_EQ(model->toasts().items().first().text, "The task wasn't ticked off. That task is closed.");
}

TEST_F(WritesTest, SigningOutCancelsRunningChangesSilently) {
    bootSignedIn();
    Reply slow = Reply::json(200, "{}");
    slow.delayMs = 2000;
    service.on("PATCH", "/api/tasks/t1", slow);
    int reloads = 0;
    QObject view;
    auto running = model->writes().change(patchTask(&reloads, &view));
    ASSERT_TRUE(spinUntil([&] { return service.count("PATCH", "/api/tasks/t1") == 1; }, 3000));
    model->signOutLocally();
    const auto reply = await(std::move(running), 1500);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->cancelled());
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(toastTexts().isEmpty());
}

// Every change made through the session's client is under way from its call until it ends, whether or not
// a run awaits it, and settling waits for it; a read is never a change, and one cancelled at sign-out ends.
TEST_F(WritesTest, EveryChangeOfTheSessionIsUnderWayUntilItEndsRunOrNot) {
    bootSignedIn();
    Reply slow = Reply::json(200, "{}");
    slow.delayMs = 300;
    service.on("PATCH", "/api/tasks/t1", slow);
    Reply slowList = Reply::json(200, R"({"tasks":[]})");
    slowList.delayMs = 300;
    service.on("GET", "/api/tasks", slowList);
    Writes& writes = model->writes();

    auto read = writes.api().get("/api/tasks");
    EXPECT_FALSE(writes.busy()) << "a read counted as a change";
    auto change = writes.api().patch("/api/tasks/t1", JSON::object({{"done", true}}));
    EXPECT_TRUE(writes.busy()) << "a change not run is not under way";
    const std::optional<bool> settled = await(writes.settled(5000), 6000);
    ASSERT_TRUE(settled.has_value());
    EXPECT_TRUE(*settled);
    EXPECT_FALSE(writes.busy());
    EXPECT_EQ(service.count("PATCH", "/api/tasks/t1"), 1);
    const auto landed = await(std::move(change));
    ASSERT_TRUE(landed && *landed);
    ASSERT_TRUE(await(std::move(read)));

    auto cancelled = writes.api().patch("/api/tasks/t1", JSON::object({{"done", false}}));
    EXPECT_TRUE(writes.busy());
    model->signOutLocally();
    EXPECT_TRUE(spinUntil([&] { return !writes.busy(); }, 3000)) << "a cancelled change is still under way";
    const auto ended = await(std::move(cancelled), 3000);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->cancelled());
}
