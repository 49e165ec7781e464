// What the calendar sends and how it reads the replies, against the scripted stand-in and its request log:
// the visit (load, sync, reload when changed), the editor's add, change and locked bodies, removal with
// Undo, and the members of a space.

#include "calendar/model/CalendarModel.h"
#include "calendar/model/EventActions.h"
#include "calendar/model/EventReading.h"
#include "calendar/model/MemberList.h"
#include "shell/ShellFixture.h"
#include "support/HeldReply.h"

#include "design/wording/Format.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

JSON parse(const std::string& text) {
    return JSON::parse(QByteArray::fromStdString(text));
}

// Keeps order and repeats but drops headers and bodies, so one comparison catches a missing, extra
// or misplaced request.
QStringList lineOf(const std::vector<standin::Recorded>& requests) {
    QStringList line;
    for (const auto& r : requests)
        line.append(QString::fromStdString(r.method + " " + r.path));
    return line;
}

// The events value is a string that itself holds encoded JSON, not an array, so tests that find
// two events here also prove that this form is read. The events fall on different days, one with a
// time and one with a date alone, which gives two entries in days().
const std::string twoEvents =
    R"({"today":"2025-03-14","events":"[{\"id\":\"e1\",\"start_at\":\"2025-03-14T09:00\"},{\"id\":\"e2\",\"start_at\":\"2025-03-15\"}]"})";

} // namespace

class CalendarRequests : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        signInAs();
        // Cleared after signing in, so that requests()[0] is the first request of the test itself.
        service.clearLog();
    }
};

TEST_F(CalendarRequests, AVisitLoadsSyncsAndLoadsAgainOnlyWhenEventsChanged) {
    // The flags come in several spellings. For changed, true, "TRUE", 1 and "3" cause a reload,
    // while false, "no", "0" and a missing value do not. A connected value of 0 or none at all
    // unlinks the model, and an array in place of an object counts as neither connected nor
    // changed.
    struct Case {
        std::string sync;
        bool reload;
        bool linked;
    } cases[] = {
        {R"({"connected":1,"changed":true})", true, true},
        {R"({"connected":2,"changed":"TRUE"})", true, true},
        {R"({"connected":"1","changed":"3"})", true, true},
        {R"({"connected":0,"changed":1})", true, false},
        {R"({"connected":1,"changed":false})", false, true},
        {R"({"connected":1,"changed":"no"})", false, true},
        {R"({"changed":"0"})", false, false},
        {R"([1,2])", false, false},
    };
    for (const Case& c : cases) {
        service.clearLog();
        service.on("GET", "/api/events", standin::Reply::json(200, twoEvents));
        service.on("GET", "/api/calendars", standin::Reply::json(200, R"({"connections":[],"target":""})"));
        service.on("POST", "/api/calendars/sync", standin::Reply::json(200, c.sync));
        // A new model for each case, since loaded() and linked() would otherwise carry over from
        // the case before. Its date differs from the one in the reply, so the later check of
        // today() passes only if the reply was read.
        CalendarModel model("2000-01-01");
        EXPECT_FALSE(model.loaded());
        EXPECT_TRUE(model.linked());
        model.visit();
        // Three requests make up the visit, and a reload adds the events and the calendars again,
        // which gives five. The sync is not repeated, so a reload cannot set off another one.
        const int expected = c.reload ? 5 : 3;
        ASSERT_TRUE(service.waitForRequests(expected, 5000)) << c.sync;
        // linked() starts out true, so for a linked case that half of the condition holds before
        // any reply has come; the request count above is what shows that the sync was sent.
        ASSERT_TRUE(spinUntil([&] { return model.linked() == c.linked && model.loaded(); })) << c.sync;
        // A case without a reload already has its three requests by now, so the log is read only
        // after settling, when a needless reload would show up as extra lines.
        settle();
        const auto requests = service.requests();
        QStringList want{"GET /api/events", "GET /api/calendars", "POST /api/calendars/sync"};
        if (c.reload)
            want << "GET /api/events"
                 << "GET /api/calendars";
        EXPECT_EQ(lineOf(requests), want) << c.sync;
        for (const auto& r : requests)
            EXPECT_FALSE(r.header("x-nolvar-space")) << r.path;
        EXPECT_EQ(requests[2].body, "{}");
        EXPECT_EQ(model.today(), "2025-03-14");
        ASSERT_EQ(model.days().size(), 2);
        EXPECT_EQ(model.calendars(), parse(R"({"connections":[],"target":""})"));
    }
}

// The client reports offline and server failures itself; the screen adds no report of its own.
TEST_F(CalendarRequests, AFailedSyncIsReportedOnceAndChangesNothing) {
    service.on("GET", "/api/events", standin::Reply::json(200, twoEvents));
    service.on("GET", "/api/calendars", standin::Reply::json(500, R"({"error":"down"})"));
    service.on("POST", "/api/calendars/sync", standin::Reply::json(503, R"({"error":"Sync is down"})"));
    CalendarModel model("2000-01-01");
    model.visit();
    // Filters by path because the connections request is scripted to fail as well, and a report
    // about that one must not be counted here.
    auto syncReports = [&] {
        int reports = 0;
        for (const auto& event : queued("client_error"))
            if (event.props.value("path").text() == "/api/calendars/sync")
                ++reports;
        return reports;
    };
    ASSERT_TRUE(spinUntil([&] { return syncReports() > 0; }, 10000));
    // The wait above ends at the first report; this pause gives a second one time to appear before
    // the count is compared with 1.
    QTest::qWait(300);
    settle();
    EXPECT_EQ(syncReports(), 1);
    EXPECT_EQ(service.requests().size(), 3u) << "no reload after a failed sync";
    // Still the value the model started with: a failed sync says nothing about whether a calendar
    // is connected.
    EXPECT_TRUE(model.linked());
    EXPECT_TRUE(model.calendars().isNull()) << "a failed connections request leaves none";
}

TEST_F(CalendarRequests, AFailedLoadKeepsTheEventsShown) {
    service.on("GET", "/api/events", standin::Reply::json(200, twoEvents));
    service.on("GET", "/api/calendars", standin::Reply::json(200, "{}"));
    CalendarModel model("2000-01-01");
    ASSERT_TRUE(awaitVoid(model.load()));
    ASSERT_EQ(model.events().size(), 2u);
    service.on("GET", "/api/events", standin::Reply::json(500, R"({"error":"down"})"));
    // The load still runs to its end when the service answers 500, so the wait succeeds and only
    // the kept events and day tell that it failed.
    ASSERT_TRUE(awaitVoid(model.load()));
    EXPECT_EQ(model.events().size(), 2u);
    EXPECT_EQ(model.today(), "2025-03-14");

    // A reply without events or today gives none and the local day.
    service.on("GET", "/api/events", standin::Reply::json(200, R"({"events":{"not":"a list"}})"));
    ASSERT_TRUE(awaitVoid(model.load()));
    // Unlike the 500 above, this reply succeeded, so its unusable events value replaces the two
    // events with none.
    EXPECT_TRUE(model.events().empty());
    EXPECT_EQ(model.today(), dayKey(QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone()));
}

// A model that goes away while its replies are on their way is left alone by them.
TEST_F(CalendarRequests, AModelDestroyedMidVisitIsLeftAlone) {
    service.on("GET", "/api/events", delayed(200, twoEvents, 300));
    auto* model = new CalendarModel("2000-01-01");
    model->visit();
    ASSERT_TRUE(service.waitForRequests(1, 5000));
    delete model;
    // The reply is held back 300 ms, so 600 ms is enough for it to arrive after the model is gone.
    QTest::qWait(600);
    settle();
    // Still one request: the connections and sync requests that would follow the events in a visit
    // were not sent once the model was deleted.
    EXPECT_EQ(service.requests().size(), 1u);
}

// The editor's three bodies and the paths they go to; ids are one path segment each.
TEST_F(CalendarRequests, SaveSendsTheAddChangeAndLockedBodies) {
    EventDraft draft;
    draft.title = "Review";
    draft.day = "2025-03-14";
    draft.time = "09:00";
    draft.end = "09:40";
    draft.calendar = "google|w1";
    draft.guests = parse(R"([{"email":"b@x.io","name":"b@x.io"}])").arrayValue();
    // For unlocked events the expected body comes from the draft itself, so these rows check which
    // body is chosen and where it goes, not its contents. No id means POST, an id means PATCH. A
    // locked event sends nothing of the draft, or only its calendar when it is also declinable.
    struct Case {
        std::string event;
        std::string method;
        std::string path;
        JSON body;
    } cases[] = {
        {"{}", "POST", "/api/events", draft.addBody()},
        {R"({"id":"e1","start_at":"2025-03-14T09:00"})", "PATCH", "/api/events/e1",
         draft.changeBody(parse(R"({"start_at":"2025-03-14T09:00"})"))},
        {R"({"id":"a/b?c#d","start_at":"2025-03-14T09:00"})", "PATCH", "/api/events/a%2Fb%3Fc%23d",
         draft.changeBody(parse("{}"))},
        {R"({"id":"e1","locked":true})", "PATCH", "/api/events/e1", parse("{}")},
        {R"({"id":"e1","locked":1,"declinable":"true"})", "PATCH", "/api/events/e1",
         parse(R"({"calendar":"google|w1"})")},
    };
    // From 09:00 to 09:40 is 40 minutes; the end time is sent as a length.
    EXPECT_EQ(draft.addBody()["duration_min"].numberValue(), 40);
    for (const Case& c : cases) {
        service.clearLog();
        service.on(c.method, "/api/events", standin::Reply::json(200, R"({"event":{}})"));
        service.on(c.method, "/api/events/:id", standin::Reply::json(200, R"({"event":{}})"));
        QStringList calls;
        EventCallbacks callbacks{model.get(), [&] { calls << "saved"; }, {}, [&] { calls << "close"; }};
        const auto saved = await(EventActions::save(callbacks, parse(c.event), draft));
        // The outer value tells that the wait finished, the inner one whether the service accepted
        // the save.
        ASSERT_TRUE(saved && *saved) << c.event;
        EXPECT_EQ(calls, QStringList({"saved", "close"}));
        const auto requests = service.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, c.method);
        EXPECT_EQ(requests[0].path, c.path);
        EXPECT_EQ(parse(requests[0].body), c.body) << requests[0].body;
        EXPECT_FALSE(requests[0].header("x-nolvar-space"));
    }

    // A refusal names the event and shows the service's sentence, and leaves the editor open.
    service.on("POST", "/api/events", standin::Reply::json(400, R"({"error":"Give the event a title."})"));
    QStringList calls;
    const auto saved = await(EventActions::save(
        EventCallbacks{model.get(), [&] { calls << "saved"; }, {}, [&] { calls << "close"; }}, parse("{}"),
        draft));
    ASSERT_TRUE(saved);
    EXPECT_FALSE(*saved);
    EXPECT_TRUE(calls.isEmpty());
    // A count of one also shows that none of the successful saves above left a toast behind.
    ASSERT_EQ(model->toasts().items().size(), 1);
    EXPECT_EQ(model->toasts().items()[0].text, "“Review” wasn't added. Give the event a title.");
    EXPECT_TRUE(model->toasts().items()[0].danger);
}

TEST_F(CalendarRequests, RemoveOffersUndoThatReloadsWhateverItsOutcome) {
    // Undo is offered only when the reply carries an undo_id. The row with status 500 keeps the
    // offer, since the undo request fails only later, when it is run.
    struct Case {
        std::string reply;
        int undoStatus;
        bool offersUndo;
    } cases[] = {
        {R"({"ok":true,"undo_id":"u/1"})", 200, true},
        {R"({"ok":true,"undo_id":"u/1"})", 500, true},
        {R"({"ok":true})", 200, false},
        {R"([])", 200, false},
    };
    for (const Case& c : cases) {
        service.clearLog();
        for (const auto& toast : model->toasts().items())
            model->toasts().dismiss(toast.id);
        service.on("DELETE", "/api/events/:id", standin::Reply::json(200, c.reply));
        service.on("POST", "/api/undo/:id", standin::Reply::json(c.undoStatus, R"({"ok":true})"));
        QStringList calls;
        auto* list = new CalendarModel("2000-01-01");
        // The toast's action can call the saved callback after the list has been deleted, so the
        // callback holds a guarded pointer that turns null instead of a plain one.
        QPointer<CalendarModel> guard(list);
        EventCallbacks callbacks{model.get(),
                                 [&calls, guard] {
                                     calls << "saved";
                                     if (guard)
                                         guard->reload();
                                 },
                                 {},
                                 [&] { calls << "close"; }};
        const auto removed =
            await(EventActions::remove(callbacks, parse(R"({"id":"e 1/2","title":"Review"})")));
        ASSERT_TRUE(removed && *removed) << c.reply;
        EXPECT_EQ(calls, QStringList({"saved", "close"}));
        ASSERT_EQ(service.last("DELETE", "/api/events/:id")->path, "/api/events/e%201%2F2");
        ASSERT_EQ(model->toasts().items().size(), 1);
        // A copy, because the action is run further down, after the clock has taken the toast
        // itself off the list.
        const Toasts::Toast toast = model->toasts().items()[0];
        EXPECT_EQ(toast.text, "Removed Review");
        EXPECT_FALSE(toast.danger);
        EXPECT_EQ(toast.action.has_value(), c.offersUndo) << c.reply;
        // The toast stays 7000 ms with Undo, 3500 ms without.
        clock->advance(3600);
        EXPECT_EQ(model->toasts().items().size(), c.offersUndo ? 1 : 0) << c.reply;
        // 3600 ms is past 3500 but short of 7000, so only a toast with Undo is left above; another
        // 3500 makes 7100 ms and ends that one too.
        clock->advance(3500);
        EXPECT_TRUE(model->toasts().items().isEmpty());
        if (!c.offersUndo) {
            delete list;
            continue;
        }
        // Undo after the editor and the screen's list are gone still posts and reloads nothing gone.
        delete list;
        calls.clear();
        toast.run();
        // Undo reports saved but not close, and does so for the 500 reply as well, so the list is
        // refreshed whichever way it went.
        ASSERT_TRUE(spinUntil([&] { return calls == QStringList({"saved"}); })) << c.reply;
        const auto undo = service.last("POST", "/api/undo/:id");
        ASSERT_TRUE(undo);
        EXPECT_EQ(undo->path, "/api/undo/u%2F1");
        EXPECT_EQ(undo->body, "{}");
        EXPECT_TRUE(model->toasts().items().isEmpty()) << "a failed undo shows nothing";
    }
}

TEST_F(CalendarRequests, MembersComeFromTheSpaceNamedInTheHeader) {
    // The member's id carries the name of the space, so "m-w2" tells which space's reply is being
    // shown.
    const auto membersOf = [](const std::string& space) {
        return standin::Reply::json(200, R"({"members":[{"id":"m-)" + space +
                                             R"(","name":"N","email":"n@x.io"}]})");
    };
    // The first space's reply waits for the test, so it is still on its way when the second space is picked
    // and goes only after the second space's members are shown.
    HeldReply slowReply(membersOf("slow"));
    // Shared with the handler, which the service keeps, and atomic because the handler sets it
    // while the test is polling it.
    const auto answered = std::make_shared<std::atomic<bool>>(false);
    service.on("GET", "/api/members",
               [membersOf, held = slowReply.handler(), answered](const standin::Recorded& r) {
                   const std::string space = r.header("x-nolvar-space").value_or("");
                   if (space != "slow")
                       return membersOf(space);
                   // Does not return until the test releases the reply, so the flag set after it
                   // means that the slow answer is really on its way back.
                   standin::Reply reply = held(r);
                   *answered = true;
                   return reply;
               });
    MemberList members;
    members.setTeam(QString());
    QTest::qWait(100);
    EXPECT_TRUE(service.requests().empty()) << "no space, no request";

    // A change of space drops the load still running.
    members.setTeam("slow");
    // The first request must have reached the service before the space changes, or there would be
    // no running load to drop.
    ASSERT_TRUE(service.waitForRequests(1, patientMs));
    members.setTeam("w2");
    ASSERT_TRUE(spinUntil([&] { return !members.members().empty(); }));
    ASSERT_EQ(members.members().size(), 1u);
    EXPECT_EQ(members.members()[0]["id"].text(), "m-w2");
    ASSERT_EQ(service.count("GET", "/api/members"), 2);
    EXPECT_EQ(service.requests()[0].header("x-nolvar-space"), "slow");
    EXPECT_EQ(service.last("GET", "/api/members")->header("x-nolvar-space"), "w2");
    // Attached once the second space's members are shown, so any signal it counts comes from the
    // late reply.
    QSignalSpy changed(&members, &MemberList::membersChanged);
    slowReply.release();
    ASSERT_TRUE(spinUntil([&] { return answered->load(); }));
    EXPECT_FALSE(spinUntil([&] { return changed.count() > 0; }, 300)) << "the dropped space's reply landed";
    ASSERT_EQ(members.members().size(), 1u);
    EXPECT_EQ(members.members()[0]["id"].text(), "m-w2");

    // A space id that could end the header line is never sent.
    service.clearLog();
    members.setTeam("w3\r\nX-Other: 1");
    // The members of the space before are cleared even though nothing is requested, so the list
    // does not go on showing "m-w2" under another space.
    ASSERT_TRUE(spinUntil([&] { return members.members().empty(); }));
    QTest::qWait(200);
    EXPECT_TRUE(service.requests().empty());
}
