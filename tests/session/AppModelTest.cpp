/*
 * Drives AppModel through start-up, sign-out, profile changes, workspaces and chats against a
 * local test service, and checks what it shows, stores, sends and tells its ports. SessionFixture
 * supplies the model, the service, the token store and fakes for the calendar, feed, browser and
 * séance. A test registers replies with service.on() before the call that needs them, then reads
 * the request log. Model calls are coroutines, so a test either awaits one with a time limit or
 * keeps its task and spins the event loop until a state is reached. Track, Notices and
 * ProfileCache are shared through static calls, so state left there carries over until it is
 * reset.
 */
#include "client/AppInfo.h"
#include "client/Notices.h"
#include "session/ProfileCache.h"
#include "tests/session/SessionFixture.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace nolvar;
using namespace nolvar::test;
using standin::Reply;

namespace {

class AppModelTest : public SessionFixture {};

// Plays the part of being offline: the connection drops instead of delivering the reply, so the
// status and body given here never count as an answer.
Reply cut() {
    Reply reply = Reply::json(200, "{}");
    reply.cut = true;
    return reply;
}

// Parsing lets a body be compared as a JSON value, whatever its spacing. Callers dereference
// service.last() to get the request, so it must have been sent by then.
JSON bodyOf(const standin::Recorded& request) {
    return JSON::parse(QByteArray::fromStdString(request.body));
}

} // namespace

// The phase is checked twice: right after boot() is called, before the event loop has turned, and
// again once boot() has ended. The cases share one test body, so SetUp() and TearDown() are called
// by hand to take every case through the fixture's own preparation.
TEST_F(AppModelTest, StartUpScenarios) {
    struct Case {
        const char* name;
        bool token;
        // Empty means that no cached profile is written, which differs from a cache that holds
        // unreadable text.
        std::optional<std::string> cache;
        std::optional<Reply> me;
        // The phase at the moment boot() first suspends, before a reply can have been handled.
        AppModel::Phase atOnce;
        AppModel::Phase after;
        // Whether a profile is held at the end. Signed in does not imply it: without a cache and
        // offline, the token alone signs the user in.
        bool profile;
        int chatsRequests;
        int calendarStarts;
        int feedStarts;
    };
    // Take "cache, refused": the cached profile signs in at once, then the 401 signs out. The
    // recent chats are not asked for and the feed does not start, but the calendar still starts
    // once. In "no cache, offline" both ports start although no profile is known, and the chats
    // are not requested.
    const Case cases[] = {
        {"no token", false, std::nullopt, std::nullopt, AppModel::Phase::signedOut,
         AppModel::Phase::signedOut, false, 0, 0, 0},
        {"cache, offline", true, profileJSON(), cut(), AppModel::Phase::signedIn, AppModel::Phase::signedIn,
         true, 1, 1, 1},
        {"no cache, offline", true, std::nullopt, cut(), AppModel::Phase::launching,
         AppModel::Phase::signedIn, false, 0, 1, 1},
        {"no cache, fetched", true, std::nullopt, Reply::json(200, profileJSON()), AppModel::Phase::launching,
         AppModel::Phase::signedIn, true, 1, 1, 1},
        {"cache, refused", true, profileJSON(), Reply::json(401, R"({"error":"no"})"),
         AppModel::Phase::signedIn, AppModel::Phase::signedOut, false, 0, 1, 0},
        {"cache not JSON, fetched", true, "{not json", Reply::json(200, profileJSON()),
         AppModel::Phase::launching, AppModel::Phase::signedIn, true, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.token)
            signInStored();
        if (c.cache)
            ProfileCache::write(QByteArray::fromStdString(*c.cache));
        if (c.me)
            service.on("GET", "/api/me", *c.me);
        // Being offline has to cover the chats as well, or a case would lose its profile reply and
        // still fill the sidebar.
        service.on("GET", "/api/chats", c.me && c.me->cut ? cut() : Reply::json(200, recentsJSON));

        bool done = false;
        // The closure needs a name that outlives the coroutine: captures live in the closure
        // object, not in the coroutine's frame, so a temporary would leave done dangling after the
        // first suspension.
        auto bootNow = [&]() -> QCoro::Task<> {
            co_await model->boot();
            done = true;
        };
        // A QCoro task starts running when it is called, so boot() has already gone as far as its
        // first wait when the next checks run.
        auto run = bootNow();
        // The cached profile signs in before any reply.
        EXPECT_EQ(model->phase(), c.atOnce);
        // Before the reply a profile can only come from the cache, so holding one and being signed
        // in must coincide here.
        EXPECT_EQ(model->me().has_value(), c.atOnce == AppModel::Phase::signedIn);
        ASSERT_TRUE(spinUntil([&] { return done; }));
        settle();

        EXPECT_EQ(model->phase(), c.after);
        EXPECT_EQ(model->me().has_value(), c.profile);
        // Qt's HTTP client sends a GET again, once, when a reused connection is cut before any reply.
        const int chats = service.count("GET", "/api/chats");
        // Counts are capped at 1 only for the cut cases: there 2 requests pass as 1, while 0 stays
        // 0 and still fails where 1 is expected. With a service that answers, a second request
        // fails the check.
        EXPECT_EQ(c.me && c.me->cut ? std::min(chats, 1) : chats, c.chatsRequests);
        EXPECT_EQ(calendar.starts, c.calendarStarts);
        EXPECT_EQ(feed.starts, c.feedStarts);
        EXPECT_TRUE(model->toasts().items().isEmpty());
        // Without a token the model must not contact the service at all, not even to ask who is
        // signed in.
        if (!c.token) {
            EXPECT_TRUE(service.requests().empty());
        }
        // A refusal at start-up wipes the stored session. The feed is told to stop although it
        // never started in this case, so a feed port has to accept stop without start.
        if (c.after == AppModel::Phase::signedOut && c.token) {
            EXPECT_FALSE(ProfileCache::read());
            EXPECT_EQ(feed.stops, 1);
            EXPECT_FALSE(tokenStored());
        }
        // Compared as parsed values, since the cache holds compact text and profileJSON() may be
        // spaced differently.
        if (c.profile && c.me && !c.me->cut) {
            // The cache now holds the reply as compact JSON.
            EXPECT_EQ(JSON::parse(ProfileCache::read().value_or("")),
                      JSON::parse(QByteArray::fromStdString(profileJSON())));
            EXPECT_EQ(model->recents().size(), 2);
        }
        // The name is turned into a std::string because comparing two const char pointers would
        // compare addresses. Signed in from the cache, the user still sees an empty list, as the
        // chats request was cut.
        if (std::string(c.name) == "cache, offline") {
            EXPECT_TRUE(model->recents().isEmpty());
        }
        TearDown();
        service.clearLog();
        // The expected counts are absolute, so the counters must be back at zero before the next
        // case, and the store must be empty so that a token does not reach a case that wants none.
        calendar.starts = feed.starts = feed.stops = 0;
        store->items.clear();
    }
}

// The fixture has already booted the model, so the boot() below is its second and must not queue
// another app_opened. The second half boots another model whose profile refuses analytics.
TEST_F(AppModelTest, AppOpenedOncePerProcessOnlyWithConsent) {
    bootSignedIn();
    ASSERT_TRUE(awaitVoid(model->boot()));
    EXPECT_TRUE(model->opened());
    const auto opened = queued("app_opened");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].props.value("system").text(), systemVersionLabel());
    // The current screen follows the event.
    const auto& queue = Track::shared().queue();
    ASSERT_GE(queue.size(), 2u);
    EXPECT_EQ(queue[1].name, "screen");
    EXPECT_EQ(queue[1].props.value("path").text(), "/");

    // Without consent nothing is sent and the queue is forgotten.
    auto other = std::make_unique<AppModel>(clock);
    // The queue and the consent belong to the process, not to a model, so the first model's events
    // have to go before the second one boots. The cached profile goes too: it would be applied
    // before the reply that says no.
    Track::shared().reset();
    ProfileCache::remove();
    service.on("GET", "/api/me", Reply::json(200, profileJSON("no")));
    ASSERT_TRUE(awaitVoid(other->boot()));
    EXPECT_FALSE(other->opened());
    EXPECT_TRUE(Track::shared().queue().empty());
}

// The list under "chats" may come as an array or as a string holding the JSON of one, and both
// must give equal summaries. The feed is handed the same list that the sidebar shows.
TEST_F(AppModelTest, ChatsMayArriveAsTheTextOfAnArray) {
    bootSignedIn();
    const QList<ChatSummary> fromArray = model->recents();
    ASSERT_EQ(fromArray.size(), 2);
    EXPECT_EQ(fromArray[0].id, "c1");
    EXPECT_EQ(feed.published.last(), fromArray);

    service.on("GET", "/api/chats",
               Reply::json(
                   200,
                   R"({"chats":"[{\"id\":\"c1\",\"title\":\"First\",\"updated_at\":\"2026-03-01T09:00:00Z\",)"
                   R"(\"snippet\":\"a\"},{\"id\":\"c2\",\"title\":\"Second\",\"snippet\":\"b\"}]"})"));
    ASSERT_TRUE(awaitVoid(model->loadRecents()));
    EXPECT_EQ(model->recents(), fromArray);

    // Text that holds an object, a number, and an array at the top level: a successful reply of
    // the wrong shape counts as an empty list. That differs from a failed request, which keeps the
    // chats already shown.
    for (const char* reply : {R"({"chats":"{\"id\":1}"})", R"({"chats":5})", R"([1,2])"}) {
        service.on("GET", "/api/chats", Reply::json(200, reply));
        ASSERT_TRUE(awaitVoid(model->loadRecents()));
        EXPECT_TRUE(model->recents().isEmpty()) << reply;
    }
    // A failure leaves the list as it was.
    service.on("GET", "/api/chats", Reply::json(200, recentsJSON));
    ASSERT_TRUE(awaitVoid(model->loadRecents()));
    service.on("GET", "/api/chats", Reply::json(500, R"({"error":"down"})"));
    ASSERT_TRUE(awaitVoid(model->loadRecents()));
    EXPECT_EQ(model->recents().size(), 2);
}

// The refused requests are made through API objects of the test's own, not by a method of the
// model, and must still end the session. Two refusals in a row give one sign-out and one toast.
TEST_F(AppModelTest, RefusedRequestSignsOutWithOneToast) {
    bootSignedIn();
    model->setPlace(Place::brain());
    service.on("GET", "/api/brain", Reply::json(401, R"({"error":"expired"})"));
    const auto first = await(API().get("/api/brain"));
    ASSERT_TRUE(first && !first->ok());
    const auto second = await(API().get("/api/brain"));
    ASSERT_TRUE(second && !second->ok());
    settle();

    EXPECT_EQ(model->phase(), AppModel::Phase::signedOut);
    EXPECT_FALSE(model->me());
    EXPECT_TRUE(model->recents().isEmpty());
    // The place was the brain page before, so this shows that signing out also returns to a new
    // chat.
    EXPECT_EQ(model->place(), Place::chat());
    EXPECT_FALSE(ProfileCache::read());
    EXPECT_FALSE(tokenStored());
    EXPECT_EQ(toastTexts(), QStringList{"You're signed out. Sign in again."});
    EXPECT_FALSE(model->toasts().items()[0].danger);

    // Signed out, a notice is ignored.
    Notices::shared().post(Notices::signedOut);
    settle();
    EXPECT_EQ(model->toasts().items().size(), 1);
}

// Both passes use the same model, which signs in again for the second. Offline, the sign-out
// request is cut, yet the local state must end up exactly as it does online.
TEST_F(AppModelTest, SignOutFlushesFirstAndResetsEvenOffline) {
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline" : "online");
        service.clearLog();
        feed.stops = 0;
        bootSignedIn();
        // With an empty queue there would be no batch to send, and the wait for two requests below
        // could not be met.
        ASSERT_FALSE(Track::shared().queue().empty());
        service.on("POST", "/api/analytics", Reply::json(200, R"({"ok":true})"));
        service.on("POST", "/api/auth/signout", offline ? cut() : Reply::json(200, R"({"ok":true})"));
        // Cleared again after signing in, so that the two requests waited for are those of the
        // sign-out and not of the boot.
        service.clearLog();

        // The spy must be connected before signOut() runs, as it records only the signals emitted
        // after that.
        QSignalSpy notices(&Notices::shared(), &Notices::posted);
        ASSERT_TRUE(awaitVoid(model->signOut()));
        settle();
        EXPECT_TRUE(notices.contains(QVariantList{Notices::sessionEnded})) << "what the session cached goes";
        ASSERT_TRUE(service.waitForRequests(2, 2000));
        // Both go out on connections of their own, so their order of arrival is not fixed; what holds is
        // that the batch left while the token was still stored.
        const auto batch = service.last("POST", "/api/analytics");
        const auto signout = service.last("POST", "/api/auth/signout");
        ASSERT_TRUE(batch && signout);
        // The token on the batch proves the order inside signOut(): events are sent first, and the
        // token is deleted afterwards. Deleting it earlier would send them without authorisation.
        EXPECT_EQ(batch->header("authorization").value_or(""), "Bearer tok-1");
        EXPECT_EQ(signout->header("authorization").value_or(""), "Bearer tok-1");
        EXPECT_EQ(JSON::parse(QByteArray::fromStdString(signout->body)), JSON::object({}));

        EXPECT_FALSE(tokenStored());
        EXPECT_FALSE(ProfileCache::read());
        EXPECT_EQ(model->phase(), AppModel::Phase::signedOut);
        EXPECT_FALSE(model->me());
        EXPECT_EQ(feed.stops, 1);
        EXPECT_TRUE(model->toasts().items().isEmpty());
        // Consent belongs to the account and must not carry over to whoever signs in next.
        EXPECT_TRUE(Track::shared().consent().isEmpty());
    }
}

// A sign-out says at once that it saves and signs out, waits for a change under way (begun before it was
// asked for) and lets it land, and takes no second press: one sign-out request goes out.
TEST_F(AppModelTest, ASignOutWaitsForTheChangesUnderWayAndTakesNoSecondPress) {
    bootSignedIn();
    // The 600 ms delay keeps the change open while both presses are made and checked.
    Reply slow = Reply::json(200, profileJSON());
    slow.delayMs = 600;
    service.on("PATCH", "/api/me", slow);
    service.on("POST", "/api/auth/signout", Reply::json(200, R"({"ok":true})"));
    service.clearLog();
    Writes& writes = model->writes();
    auto change = writes.run(QString(), writes.api().patch("/api/me", JSON::object({{"name", "Kept"}})));
    // The change has to have reached the service before the sign-out is asked for, otherwise the
    // test would not show a change already under way.
    ASSERT_TRUE(spinUntil([&] { return service.count("PATCH", "/api/me") == 1; }, 3000));
    auto first = model->signOut();
    auto second = model->signOut();
    // The limit of 50 ms is far below the 600 ms the change takes, so the second call can pass
    // only by returning without waiting for it.
    EXPECT_TRUE(awaitVoid(std::move(second), 50)) << "the second press waits as a sign-out of its own";
    EXPECT_EQ(toastTexts(), QStringList{"Saving your changes and signing out…"});
    EXPECT_EQ(model->phase(), AppModel::Phase::signedIn);
    // The first call has to outlast the slow change, hence the longer limit. By then the change
    // must have landed, so the next wait allows it just 100 ms.
    ASSERT_TRUE(awaitVoid(std::move(first), 5000));
    const auto landed = await(std::move(change), 100);
    ASSERT_TRUE(landed);
    EXPECT_TRUE(landed->ok()) << "the sign-out ended the change";
    EXPECT_EQ(model->phase(), AppModel::Phase::signedOut);
    EXPECT_EQ(service.count("POST", "/api/auth/signout"), 1);
    EXPECT_FALSE(tokenStored());
    // The saving toast is tied to the wait and has to go away with it.
    EXPECT_TRUE(toastTexts().isEmpty()) << toastTexts().join(" | ").toStdString();
}

// The toast tells of a sign-out the user did not ask for: a refused sign-out request brings none, however
// long the keyring takes to read and delete the token, while any other refused request still brings it.
TEST_F(AppModelTest, RefusedSignOutRequestSignsOutWithoutTheToast) {
    struct Case {
        const char* name;
        bool signOutRequest;
        // How long the fake keyring takes for a read and for a delete. At 0 the sign-out need not
        // wait for it, while 40 pushes its end to a later turn of the event loop.
        int keyringMs;
    };
    const Case cases[] = {
        {"sign-out refused, keyring at once", true, 0},
        {"sign-out refused, keyring on a later turn", true, 40},
        {"another request refused, keyring on a later turn", false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bootSignedIn();
        // Set after signing in, so that the delay slows the sign-out and not the boot.
        store->readDelayMs = store->removeDelayMs = c.keyringMs;
        service.on("POST", "/api/auth/signout", Reply::json(401, R"({"error":"expired"})"));
        service.on("GET", "/api/brain", Reply::json(401, R"({"error":"expired"})"));
        if (c.signOutRequest)
            ASSERT_TRUE(awaitVoid(model->signOut()));
        else
            ASSERT_TRUE(await(API().get("/api/brain")));
        // The call can return before the keyring has finished, so the phase is waited for instead
        // of being read at once.
        ASSERT_TRUE(spinUntil([&] { return model->phase() == AppModel::Phase::signedOut; }));
        settle();
        // With 40 ms this waits 120 ms, longer than one read and one delete together (80 ms), so a
        // toast that comes late is still caught.
        QTest::qWait(3 * c.keyringMs);
        settle();
        EXPECT_FALSE(tokenStored());
        const QStringList expected =
            c.signOutRequest ? QStringList() : QStringList{"You're signed out. Sign in again."};
        EXPECT_EQ(toastTexts(), expected);
        // The next case compares the whole list of toasts, so none may be left over.
        for (const auto& toast : model->toasts().items())
            model->toasts().dismiss(toast.id);
        store->readDelayMs = store->removeDelayMs = 0;
    }
}

// Every case holds one request open, signs out locally and expects the waiting call to end early,
// leaving no state and no message behind.
TEST_F(AppModelTest, SignOutEndsEveryRequestOfTheSessionAndNothingOfItLandsLater) {
    struct Case {
        const char* name;
        const char* method;
        // The route as the service knows it, where :id matches any one segment. It is used both to
        // register the reply and to count the requests.
        const char* path;
        // Wraps calls with different result types in one plain task. The results are dropped,
        // because what matters here is when the call ends and what it leaves in the model.
        std::function<QCoro::Task<>(AppModel&)> start;
    };
    const Case cases[] = {
        {"profile", "GET", "/api/me", [](AppModel& m) -> QCoro::Task<> { co_await m.refresh(); }},
        {"recent chats", "GET", "/api/chats", [](AppModel& m) -> QCoro::Task<> { co_await m.loadRecents(); }},
        {"profile change", "PATCH", "/api/me",
         [](AppModel& m) -> QCoro::Task<> {
             auto call = m.updateMe(JSON::object({{"name", "Late"}}));
             co_await std::move(call);
         }},
        {"rename a chat", "PATCH", "/api/chats/:id",
         [](AppModel& m) -> QCoro::Task<> {
             auto call = m.renameChat("c1", "Late");
             co_await std::move(call);
         }},
        {"delete a chat", "DELETE", "/api/chats/:id",
         [](AppModel& m) -> QCoro::Task<> {
             auto call = m.deleteChat("c1");
             co_await std::move(call);
         }},
        {"switch the workspace", "POST", "/api/workspaces/switch",
         [](AppModel& m) -> QCoro::Task<> {
             auto call = m.switchWorkspace("w2");
             co_await std::move(call);
         }},
        {"create a workspace", "POST", "/api/workspaces",
         [](AppModel& m) -> QCoro::Task<> {
             auto call = m.createWorkspace("Lab", "");
             co_await std::move(call);
         }},
    };
    // Whatever the held request's reply would bring: a profile, chats, a workspace.
    const std::string late =
        R"({"ok":true,"title":"Late","chats":[{"id":"c7","title":"Late"}],)" + profileJSON().substr(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bootSignedIn();
        for (const auto& toast : model->toasts().items())
            model->toasts().dismiss(toast.id);
        // The body serves all the cases at once. Its own members end in a comma, and profileJSON()
        // follows without its first character, the opening brace, so both parts form a single
        // object.
        Reply held = Reply::json(200, late);
        held.delayMs = 1500;
        service.on(c.method, c.path, held);
        service.clearLog();
        auto task = c.start(*model);
        // Signing out before the request has arrived would test a call that was never sent, not
        // one that is ended midway.
        ASSERT_TRUE(spinUntil([&] { return service.count(c.method, c.path) == 1; }, 3000));
        store->items.remove(TokenStore::deviceTokenKey);
        model->signOutLocally();
        // The reply is held for 1500 ms, so a call that ends within 800 ms was ended by the
        // sign-out and not by its answer.
        EXPECT_TRUE(awaitVoid(std::move(task), 800)) << "the request outlived the sign-out";
        // Past the held reply's time, the app is still signed out and shows nothing of it.
        QTest::qWait(900);
        EXPECT_EQ(model->phase(), AppModel::Phase::signedOut);
        EXPECT_FALSE(model->me());
        EXPECT_TRUE(model->recents().isEmpty());
        EXPECT_FALSE(ProfileCache::read());
        // A request ended by the sign-out is not a failure to report, so no "wasn't saved" message
        // may appear.
        EXPECT_TRUE(toastTexts().isEmpty()) << toastTexts().join(" | ").toStdString();
    }
}

// A connector's authorisation belongs to the session: once it ends, no page opens, a late callback finds
// nobody waiting, no finish goes out and the user sees nothing of it.
TEST_F(AppModelTest, SignOutEndsAConnectorAuthorisation) {
    struct Case {
        const char* name;
        // True signs out while the start request is unanswered; false signs out after the page was
        // opened, when the flow waits for its callback.
        bool startHeld;
    };
    const Case cases[] = {{"start reply on its way", true}, {"waiting for the browser", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bootSignedIn();
        browser.opened.clear();
        Reply start = Reply::json(200, R"({"url":"https://example.com/grant"})");
        start.delayMs = c.startHeld ? 600 : 0;
        service.on("POST", "/api/connectors/:id/start", start);
        service.on("POST", "/api/connectors/:id/finish", Reply::json(200, R"({"label":"Mail"})"));
        service.clearLog();
        // Empty until the flow has ended, which is what the wait below looks for. Once set, it
        // holds either a label or an error.
        std::optional<Outcome<QString, Door::Error>> outcome;
        // This closure is a temporary, destroyed at the end of the statement, so it captures
        // nothing. The model and the result slot come in as parameters, which the coroutine keeps
        // in its own frame.
        auto flow = [](AppModel& m, std::optional<Outcome<QString, Door::Error>>* out) -> QCoro::Task<> {
            auto call = m.authorizeConnector("mail", std::nullopt);
            out->emplace(co_await std::move(call));
        }(*model, &outcome);
        if (c.startHeld)
            ASSERT_TRUE(spinUntil([&] { return service.count("POST", "/api/connectors/:id/start") == 1; }));
        else
            ASSERT_TRUE(spinUntil([&] { return model->sheet().waiting(); }));
        store->items.remove(TokenStore::deviceTokenKey);
        model->signOutLocally();
        ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }, 3000)) << "the flow outlived the sign-out";
        ASSERT_FALSE(*outcome);
        // The error must read as cancelled, so that a caller can tell a session that ended from an
        // authorisation that failed.
        EXPECT_TRUE(outcome->error().isCancelled());
        EXPECT_FALSE(model->sheet().waiting());
        EXPECT_FALSE(model->sheet().deliver("tesquaar://connect?state=s&code=k"));
        // The page opens after the start reply. Signed out before that reply, the browser must
        // stay closed; signed out while waiting, it had already opened once.
        EXPECT_EQ(browser.opened.size(), c.startHeld ? 0 : 1);
        settle();
        EXPECT_EQ(service.count("POST", "/api/connectors/:id/finish"), 0);
        EXPECT_TRUE(toastTexts().isEmpty()) << toastTexts().join(" | ").toStdString();
    }
}

TEST_F(AppModelTest, ProfileChangeAndConsent) {
    bootSignedIn();
    service.on("PATCH", "/api/me", Reply::json(200, profileJSON("no", "Ada K")));
    // Two layers come back: the outer one is empty when the wait ran out of time, the inner one is
    // empty when the change succeeded. Hence the first check wants a value and the second wants
    // none inside it.
    const auto failure = await(model->setAnalytics("no", "composer"));
    ASSERT_TRUE(failure);
    EXPECT_FALSE(*failure);
    EXPECT_EQ(bodyOf(*service.last("PATCH", "/api/me")),
              JSON::object({{"analytics", "no"}, {"where", "composer"}}));
    // The change sent only the analytics choice, yet the name changes as well: the model takes
    // over the whole profile in the reply, and the cache receives the same.
    EXPECT_EQ(model->me()->account.name, "Ada K");
    EXPECT_EQ(JSON::parse(*ProfileCache::read()),
              JSON::parse(QByteArray::fromStdString(profileJSON("no", "Ada K"))));
    EXPECT_EQ(Track::shared().consent(), "no");
    // Refusing consent also drops the events that were queued while it was given.
    EXPECT_TRUE(Track::shared().queue().empty());

    // A reply that holds no profile is taken as done; a failure goes to the caller.
    service.on("PATCH", "/api/me", Reply::json(200, R"({"ok":true})"));
    const auto none = await(model->updateMe(JSON::object({{"name", "X"}})));
    // Success without a profile leaves the model as it was: "X" was sent, but the name stays "Ada
    // K", because the model does not apply the sent value itself.
    EXPECT_FALSE(*none);
    EXPECT_EQ(model->me()->account.name, "Ada K");
    service.on("PATCH", "/api/me", Reply::json(422, R"({"error":"Too long."})"));
    const auto refused = await(model->updateMe(JSON::object({{"name", "X"}})));
    // Here the inner layer is filled. Its description is the service's own error text, which the
    // caller can show as it is.
    ASSERT_TRUE(refused && *refused);
    EXPECT_EQ((*refused)->description(), "Too long.");
}

TEST_F(AppModelTest, CalendarLearnsTheAccountBeforeItStarts) {
    struct Case {
        const char* name;
        std::optional<std::string> cache;
        Reply me;
        QStringList calls;
    };
    // The address must come before the start whenever one is known. In "cache, refused" the cached
    // address is sent first, the 401 withdraws it with an empty one, and the start still follows.
    // Offline without a cache there is no address to send, so the start stands alone.
    const Case cases[] = {
        {"cache, offline", profileJSON(), cut(), {"email ada@example.com", "start"}},
        {"no cache, offline", std::nullopt, cut(), {"start"}},
        {"no cache, fetched",
         std::nullopt,
         Reply::json(200, profileJSON()),
         {"email ada@example.com", "start"}},
        {"cache, refused",
         profileJSON(),
         Reply::json(401, R"({"error":"no"})"),
         {"email ada@example.com", "email ", "start"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The order of calls is compared from the first entry on, so calls logged earlier must not
        // be in the list.
        calendar.calls.clear();
        signInStored();
        if (c.cache)
            ProfileCache::write(QByteArray::fromStdString(*c.cache));
        service.on("GET", "/api/me", c.me);
        service.on("GET", "/api/chats", Reply::json(200, recentsJSON));
        ASSERT_TRUE(awaitVoid(model->boot()));
        EXPECT_EQ(calendar.calls, c.calls);
        TearDown();
        service.clearLog();
        store->items.clear();
    }
}

TEST_F(AppModelTest, CalendarFollowsTheAccountEmail) {
    bootSignedIn();
    EXPECT_EQ(calendar.calls, QStringList({"email ada@example.com", "start"}));
    calendar.calls.clear();

    // Another address in a changed profile reaches the calendar; an equal profile sends nothing.
    const std::string renamed = R"({"account":{"id":"acc-1","email":"Ada.K@Example.com","name":"Ada"}})";
    service.on("PATCH", "/api/me", Reply::json(200, renamed));
    ASSERT_TRUE(await(model->updateMe(JSON::object({{"email", "Ada.K@Example.com"}}))));
    // The second identical change brings back an equal profile, so the calendar hears of the
    // address once and not twice.
    ASSERT_TRUE(await(model->updateMe(JSON::object({{"email", "Ada.K@Example.com"}}))));
    EXPECT_EQ(calendar.calls, QStringList({"email Ada.K@Example.com"}));

    // A calendar registered later learns the address at once.
    FakeCalendar later;
    model->setCalendarPort(&later);
    EXPECT_EQ(later.calls, QStringList({"email Ada.K@Example.com"}));

    model->signOutLocally();
    // An empty address is how the calendar learns that nobody is signed in any more.
    EXPECT_EQ(later.calls, QStringList({"email Ada.K@Example.com", "email "}));
    // The model was given a pointer to a local object, so it has to be pointed back at the
    // fixture's calendar before that object goes out of scope.
    model->setCalendarPort(&calendar);
}

// The séance learns that an account is signed in before the profile names it, which account once the
// profile says it, and that nobody is at sign-out; what it must tell the user shows as a danger toast.
TEST_F(AppModelTest, TheSeanceFollowsTheAccount) {
    using Accounts = QList<std::optional<QString>>;
    signInStored();
    // With no cached profile and the request cut, the model signs in on the token alone. That is
    // the state in which the account is not known yet.
    service.on("GET", "/api/me", cut());
    ASSERT_TRUE(awaitVoid(model->boot()));
    ASSERT_EQ(model->phase(), AppModel::Phase::signedIn);
    EXPECT_EQ(seance.accounts, Accounts({FakeSeance::unknown})) << "signed in, the account not known yet";
    seance.accounts.clear();

    service.on("GET", "/api/me", Reply::json(200, profileJSON()));
    ASSERT_TRUE(awaitVoid(model->refresh()));
    EXPECT_EQ(seance.accounts, Accounts({QStringLiteral("acc-1")}));
    model->signOutLocally();
    // No value means that nobody is signed in, which is distinct from the unknown marker for a
    // session whose account has not been named.
    EXPECT_EQ(seance.accounts, Accounts({QStringLiteral("acc-1"), std::nullopt}));

    // An account without an identifier is known by its address.
    seance.accounts.clear();
    service.on("GET", "/api/me", Reply::json(200, R"({"account":{"email":"bea@example.com"}})"));
    ASSERT_TRUE(awaitVoid(model->refresh()));
    EXPECT_EQ(seance.accounts, Accounts({QStringLiteral("bea@example.com")}));

    // The model must have set this callback on the séance; it is called below as the séance would
    // call it.
    ASSERT_TRUE(seance.told);
    seance.told(QStringLiteral("Not kept."));
    ASSERT_EQ(model->toasts().items().size(), 1);
    EXPECT_EQ(model->toasts().items()[0].text, "Not kept.");
    EXPECT_TRUE(model->toasts().items()[0].danger);
}

// Goes through a switch to the current workspace, a successful and a refused switch, and then the
// creation of workspaces with and without a handle.
TEST_F(AppModelTest, WorkspaceSwitchAndCreation) {
    bootSignedIn();
    // The current workspace, or no profile: nothing is sent.
    ASSERT_TRUE(awaitVoid(model->switchWorkspace("w1")));
    EXPECT_EQ(service.count("POST", "/api/workspaces/switch"), 0);

    model->setPlace(Place::chat("c1"));
    service.on("POST", "/api/workspaces/switch", Reply::json(200, R"({"ok":true})"));
    auto slowChats = Reply::json(200, R"({"chats":[{"id":"t1","title":"Team chat"}]})");
    // The delay leaves a gap between leaving the old workspace and receiving the new chats, in
    // which the emptied list can be observed.
    slowChats.delayMs = 300;
    service.on("GET", "/api/chats", slowChats);
    bool done = false;
    auto switchNow = [&]() -> QCoro::Task<> {
        co_await model->switchWorkspace("w2");
        done = true;
    };
    auto run = switchNow();
    // The first request came from the boot, the second from the switch. Waiting for the second
    // means that the switch itself has been accepted.
    ASSERT_TRUE(spinUntil([&] { return service.count("GET", "/api/chats") == 2; }));
    // Emptied at once, and a new chat, until the new workspace's chats arrive.
    EXPECT_TRUE(model->recents().isEmpty());
    EXPECT_EQ(model->place(), Place::chat());
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(bodyOf(*service.last("POST", "/api/workspaces/switch")), JSON::object({{"id", "w2"}}));
    ASSERT_EQ(model->recents().size(), 1);
    EXPECT_EQ(model->recents()[0].id, "t1");

    service.on("POST", "/api/workspaces/switch", Reply::json(404, R"({"error":"Not yours."})"));
    ASSERT_TRUE(awaitVoid(model->switchWorkspace("w9")));
    // One toast in all: the successful switch before it said nothing, while the refused one gives
    // the service's reason.
    EXPECT_EQ(toastTexts(), QStringList{"The workspace wasn't switched. Not yours."});
    EXPECT_TRUE(model->toasts().items()[0].danger);

    service.on("POST", "/api/workspaces", Reply::json(200, R"({"workspace":{"id":"w3","name":"Studio"}})"));
    auto created = await(model->createWorkspace("Studio", ""));
    ASSERT_TRUE(created);
    EXPECT_FALSE(*created);
    // An empty handle is sent as null and not as an empty string; the call further down shows that
    // a given one is sent unchanged.
    EXPECT_EQ(bodyOf(*service.last("POST", "/api/workspaces")),
              JSON::object({{"name", "Studio"}, {"handle", nullptr}}));
    EXPECT_EQ(toastTexts().last(), "Studio is ready");
    EXPECT_FALSE(model->toasts().items().last().danger);

    service.on("POST", "/api/workspaces", Reply::json(200, R"({"ok":true})"));
    created = await(model->createWorkspace("Lab", "lab"));
    EXPECT_EQ(bodyOf(*service.last("POST", "/api/workspaces")),
              JSON::object({{"name", "Lab"}, {"handle", "lab"}}));
    EXPECT_EQ(toastTexts().last(), " is ready");
}

// A new workspace becomes the account's: a change under way reaches the service before it is asked for, as
// a switch waits, so that a new chat's question is made in the space it was sent from.
TEST_F(AppModelTest, ANewWorkspaceWaitsForTheChangesUnderWay) {
    bootSignedIn();
    Reply slow = Reply::json(200, profileJSON());
    slow.delayMs = 600;
    service.on("PATCH", "/api/me", slow);
    service.on("POST", "/api/workspaces", Reply::json(200, R"({"workspace":{"id":"w3","name":"Studio"}})"));
    service.clearLog();
    // A profile change made through updateMe() counts as a change under way, without the test
    // having to register it.
    auto change = model->updateMe(JSON::object({{"name", "Ada"}}));
    ASSERT_TRUE(spinUntil([&] { return service.count("PATCH", "/api/me") == 1; }, 3000));
    auto creating = model->createWorkspace("Studio", "");
    // The change is held for 600 ms, so after 300 ms it is still open and the new workspace must
    // not have been asked for.
    QTest::qWait(300);
    EXPECT_EQ(service.count("POST", "/api/workspaces"), 0) << "asked for while the change was under way";
    const auto created = await(std::move(creating));
    ASSERT_TRUE(created);
    EXPECT_FALSE(*created);
    EXPECT_EQ(service.count("POST", "/api/workspaces"), 1);
}

// A place the user picks while a switch or a new workspace is on its way stands when it lands: only a
// screen nobody picked since goes to the new space's chat.
TEST_F(AppModelTest, APickMadeWhileTheSpaceChangesStands) {
    // Both ways of changing the space must treat the user's pick alike, so they run through the
    // same steps.
    struct Case {
        const char* name;
        const char* path;
        std::function<QCoro::Task<>(AppModel&)> start;
    };
    const Case cases[] = {
        {"a switch", "/api/workspaces/switch",
         [](AppModel& m) -> QCoro::Task<> {
             auto call = m.switchWorkspace("w2");
             co_await std::move(call);
         }},
        {"a new workspace", "/api/workspaces",
         [](AppModel& m) -> QCoro::Task<> {
             auto call = m.createWorkspace("Studio", "");
             co_await std::move(call);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bootSignedIn();
        model->setPlace(Place::chat("c1"));
        // One reply suits both routes, as it carries the plain confirmation and also a workspace.
        // The 400 ms give time to pick another chat before it arrives.
        Reply slow = Reply::json(200, R"({"ok":true,"workspace":{"id":"w2","name":"Team"}})");
        slow.delayMs = 400;
        service.on("POST", c.path, slow);
        service.clearLog();
        bool done = false;
        auto change = [&]() -> QCoro::Task<> {
            auto call = c.start(*model);
            co_await std::move(call);
            done = true;
        };
        auto run = change();
        ASSERT_TRUE(spinUntil([&] { return service.count("POST", c.path) == 1; }, 3000));
        // The pick falls between the request and its reply. The place was c1 when the change
        // began, so the model has to notice that it is now another one.
        model->setPlace(Place::chat("c2"));
        ASSERT_TRUE(spinUntil([&] { return done; }));
        EXPECT_EQ(model->place(), Place::chat("c2")) << "the space's new chat took the place of the pick";
    }
}

// The service acts in the space it switched to or made: the profile names that space even when its reload
// is refused, so that what is shown, the words kept per space and where a new chat goes agree with it; a
// window built again from the cached profile shows it too.
TEST_F(AppModelTest, ASpaceTheServiceEnteredIsShownThoughTheProfileIsNotReloaded) {
    bootSignedIn();
    service.on("POST", "/api/workspaces/switch", Reply::json(200, R"({"ok":true})"));
    // Stays registered for the rest of the test, so no reload can correct the profile: what is
    // checked below comes from the model's own update.
    service.on("GET", "/api/me", Reply::json(503, R"({"error":"Try again later."})"));
    ASSERT_TRUE(awaitVoid(model->switchWorkspace("w2")));
    ASSERT_TRUE(model->me());
    EXPECT_EQ(model->me()->workspace.id, "w2");
    // The switch reply holds no name, so "Team" must come from the list of workspaces in the
    // profile already held.
    EXPECT_EQ(model->me()->workspace.name, "Team");
    const std::optional<QByteArray> cached = ProfileCache::read();
    ASSERT_TRUE(cached);
    // The cache has to be rewritten along with the profile, or the next start would show the old
    // space.
    EXPECT_EQ(JSON::parse(*cached)["workspace"]["id"].text(), "w2");

    service.on("POST", "/api/workspaces", Reply::json(200, R"({"workspace":{"id":"w3","name":"Studio"}})"));
    ASSERT_TRUE(await(model->createWorkspace("Studio", "")));
    EXPECT_EQ(model->me()->workspace.id, "w3");
    QStringList listed;
    for (const Space& space : model->me()->workspaces)
        listed << space.id;
    // The created workspace is taken from the reply and added after those already listed.
    EXPECT_EQ(listed, QStringList({"w1", "w2", "w3"}));

    // A refused switch leaves the space as it was.
    service.on("POST", "/api/workspaces/switch", Reply::json(404, R"({"error":"Not yours."})"));
    ASSERT_TRUE(awaitVoid(model->switchWorkspace("w1")));
    EXPECT_EQ(model->me()->workspace.id, "w3");
}

TEST_F(AppModelTest, RenameAndDeleteChats) {
    bootSignedIn();
    struct Rename {
        const char* id;
        const char* reply;
        const char* expected;
    };
    // The title in the reply wins over the one sent. If it is empty or missing, the sent title is
    // used, so a chat does not end up without a name.
    const Rename renames[] = {
        {"c1", R"({"title":"From service"})", "From service"},
        {"c1", R"({"title":""})", "Sent"},
        {"c1", R"({"ok":true})", "Sent"},
    };
    for (const Rename& r : renames) {
        service.on("PATCH", "/api/chats/:id", Reply::json(200, r.reply));
        // The awaited result is an optional: comparing it with true fails both on a refused rename
        // and on a wait that ran out of time.
        ASSERT_EQ(await(model->renameChat(r.id, "Sent")), true);
        ASSERT_EQ(model->recents().size(), 2) << toastTexts().join("|").toStdString();
        EXPECT_EQ(model->recents()[0].title, r.expected) << r.reply;
        EXPECT_EQ(model->recents()[1].title, "Second");
    }
    // A chat that is not among the recents changes nothing; an identifier goes as one segment.
    ASSERT_EQ(await(model->renameChat("a/b?c", "New")), true);
    // The slash and the question mark are escaped as %2F and %3F. Left as they are, "a/b?c" would
    // be read as two segments and a query, and address something else.
    EXPECT_EQ(service.last("PATCH", "/api/chats/:id")->path, "/api/chats/a%2Fb%3Fc");
    EXPECT_EQ(model->recents().size(), 2);

    // Without an identifier nothing is sent at all.
    service.clearLog();
    // An empty identifier would make a path that names no chat, so both calls end early; the
    // rename also reports that nothing was saved.
    ASSERT_EQ(await(model->renameChat("", "New")), false);
    ASSERT_TRUE(awaitVoid(model->deleteChat("")));
    EXPECT_TRUE(service.requests().empty());

    service.on("DELETE", "/api/chats/:id", Reply::json(200, R"({"ok":true})"));
    model->setPlace(Place::chat("c1"));
    ASSERT_TRUE(awaitVoid(model->deleteChat("c2")));
    // Deleting a chat that is not on screen leaves the place alone. Deleting the open one, just
    // below, moves to a new chat, as its page has nothing left to show.
    EXPECT_EQ(model->place(), Place::chat("c1"));
    ASSERT_TRUE(awaitVoid(model->deleteChat("c1")));
    EXPECT_EQ(model->place(), Place::chat());
    EXPECT_TRUE(model->recents().isEmpty());
    EXPECT_EQ(toastTexts(), (QStringList{"Chat deleted", "Chat deleted"}));

    // A refused rename says which title was not saved and why, and keeps the title.
    service.on("PATCH", "/api/chats/:id", Reply::json(400, R"({"error":"Too long."})"));
    model->setPlace(Place::chat());
    // The deletes emptied the list, so it is loaded again to have a title that the refused rename
    // must leave unchanged.
    ASSERT_TRUE(awaitVoid(model->loadRecents()));
    ASSERT_EQ(await(model->renameChat("c2", "Refused")), false);
    EXPECT_EQ(model->recents()[1].title, "Second");
    EXPECT_EQ(toastTexts().last(), QString::fromUtf8("“Refused” wasn't saved. Too long."));

    service.on("DELETE", "/api/chats/:id", Reply::json(500, R"({"error":"Busy."})"));
    ASSERT_TRUE(awaitVoid(model->deleteChat("c9")));
    // c9 is not among the recent chats, so there is no title to quote and the message uses the
    // general wording.
    EXPECT_EQ(toastTexts().last(), "The chat wasn't deleted. Busy.");
    EXPECT_TRUE(model->toasts().items().last().danger);

    // A delete whose reply was lost after the service made it: the sidebar shows what the service holds.
    service.on("GET", "/api/chats", Reply::json(200, R"({"chats":[{"id":"c1","title":"First"}]})"));
    // The DELETE still answers 500, so the toast reports a failure, but the list is then loaded
    // again and c2 is gone from it. Putting the old row back instead would show a chat that the
    // service no longer has.
    ASSERT_TRUE(awaitVoid(model->deleteChat("c2")));
    EXPECT_EQ(toastTexts().last(), QString::fromUtf8("“Second” wasn't deleted. Busy."));
    ASSERT_EQ(model->recents().size(), 1);
    EXPECT_EQ(model->recents()[0].id, "c1");
}
