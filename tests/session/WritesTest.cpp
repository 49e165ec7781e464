#include "session/Writes.h"
#include "tests/session/SessionFixture.h"

#include <QPointer>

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
        change.reload = [reloads, view, hadView = !view.isNull()]() -> QCoro::Task<> {
            if (!hadView || view)
                ++*reloads;
            co_return;
        };
        return change;
    }
};

} // namespace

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
    EXPECT_EQ(model->toasts().items().first().text, "That task is closed.");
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
