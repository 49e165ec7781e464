/*
 * Drives the API client over HTTP against a scripted local service and checks both what the caller
 * gets back and what reached the service. A test registers replies, puts a token in the store if
 * it needs one, makes a call, then reads the recorded requests, the posted notices and the queued
 * client_error reports. Single calls go through run; tests of overlapping calls start several
 * coroutines, often under one CallScope, and spin the event loop until they end. Handlers that
 * wait do so away from the test's thread, on atomics the test sets. Notices and reports can come
 * after the caller's result, so settle goes before counting them.
 */
#include "client/API.h"
#include "client/Notices.h"
#include "client/RequestRecipe.h"
#include "client/Track.h"
#include "support/ServiceFixture.h"

#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

using namespace nolvar;
using namespace nolvar::test;
using standin::Reply;

namespace {

// Names the suite; the service, the token store and the waiting helpers come from ServiceFixture.
class APITest : public ServiceFixture {};

// Status and body look like a success and the cut flag alone spoils it, so a client that trusted
// the status would pass this off as answered.
Reply cut(const std::string& body) {
    Reply r = Reply::json(200, body);
    r.cut = true;
    return r;
}

// Keeps a request under way for ms milliseconds, long enough for a test to cancel it, join it or
// destroy its owner.
Reply delayed(const std::string& body, int ms) {
    Reply r = Reply::json(200, body);
    r.delayMs = ms;
    return r;
}

// A finished reply as Qt hands it over, holding the head it read.
class HeldReply : public QNetworkReply {
public:
    // A subclass is needed because QNetworkReply lets just its subclasses set raw headers.
    explicit HeldReply(const QList<std::pair<QByteArray, QByteArray>>& head) {
        for (const auto& [name, value] : head)
            setRawHeader(name, value);
        open(ReadOnly);
    }
    // Pure virtual in QNetworkReply, so it has to exist; there is no transfer here to stop.
    void abort() override {}

protected:
    // Gives no bytes. The count received is passed to the check as a separate number, so the body
    // is never read from here.
    qint64 readData(char*, qint64) override { return -1; }
};

// Finishes one call and returns its result. A call that does not end in time is recorded as a
// failure and comes back as Cancelled, so the caller still has a Result to look at. ADD_FAILURE is
// used because the fatal ASSERT macros cannot return from a function with a value.
Result<JSON> run(QCoro::Task<Result<JSON>>&& task) {
    auto r = await(std::move(task));
    if (!r)
        ADD_FAILURE() << "call did not finish";
    return r ? *r : Result<JSON>(Cancelled{});
}

} // namespace

// Each header is checked for presence and absence: the token, the space and the content type must
// be missing when they do not apply, not sent empty.
TEST_F(APITest, HeaderRecipeForEachOperation) {
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        service.on(method, "/api/thing", Reply::json(200, R"({"ok":true})"));
    struct Case {
        const char* method;
        bool token;
        QString space;
    };
    const Case cases[] = {{"GET", true, "s1"},  {"GET", false, ""},    {"POST", true, ""},
                          {"PUT", false, "s2"}, {"PATCH", true, "s3"}, {"DELETE", true, ""}};
    for (const Case& c : cases) {
        // Clears the token of the case before, or the cases without one would still send it.
        store->items.clear();
        if (c.token)
            store->items.insert(TokenStore::deviceTokenKey, "tok-1");
        const API api;
        const JSON body = JSON::object({{"n", 1}});
        const std::string m = c.method;
        // GET and DELETE take no body, which is why the checks below expect neither a body nor a
        // content type from them.
        Result<JSON> r = m == "GET"     ? run(api.get("/api/thing", {}, c.space))
                         : m == "POST"  ? run(api.post("/api/thing", body, c.space))
                         : m == "PUT"   ? run(api.put("/api/thing", body, c.space))
                         : m == "PATCH" ? run(api.patch("/api/thing", body, c.space))
                                        : run(api.del("/api/thing", c.space));
        ASSERT_TRUE(r.ok()) << c.method;
        auto req = service.last(c.method, "/api/thing");
        ASSERT_TRUE(req) << c.method;
        EXPECT_EQ(req->header("accept"), "application/json");
        // The header is the system's zone id, or UTC where Qt cannot name one. A missing header
        // reads as an empty string and fails either way.
        EXPECT_EQ(req->header("x-time-zone").value_or(""), QTimeZone::systemTimeZoneId().isEmpty()
                                                               ? std::string("UTC")
                                                               : QTimeZone::systemTimeZoneId().toStdString());
        // An empty space means no header at all, so nullopt is expected and not an empty value.
        EXPECT_EQ(req->header("x-nolvar-space"),
                  c.space.isEmpty() ? std::nullopt : std::optional<std::string>(c.space.toStdString()));
        EXPECT_EQ(req->header("authorization"),
                  c.token ? std::optional<std::string>("Bearer tok-1") : std::nullopt);
        const bool hasBody = m == "POST" || m == "PUT" || m == "PATCH";
        EXPECT_EQ(req->header("content-type"),
                  hasBody ? std::optional<std::string>("application/json") : std::nullopt);
        EXPECT_EQ(req->body, hasBody ? R"({"n":1})" : "");
        // Authorisation is by the bearer token alone; no cookie may go along.
        EXPECT_FALSE(req->header("cookie"));
    }
}

TEST_F(APITest, UploadSendsTheBytesWithTheirType) {
    service.on("PUT", "/api/media/avatar", Reply::json(200, "{}"));
    store->items.insert(TokenStore::deviceTokenKey, "tok");
    // The first two bytes are not valid UTF-8, so a body that went through a text conversion would
    // arrive changed. The length is given so that the count does not rest on a terminator.
    ASSERT_TRUE(
        run(API().upload("/api/media/avatar", QByteArray("\xff\xd8jpeg", 6), "image/jpeg", "sp")).ok());
    auto req = service.last("PUT", "/api/media/avatar");
    ASSERT_TRUE(req);
    EXPECT_EQ(req->header("content-type"), "image/jpeg");
    EXPECT_EQ(req->header("x-nolvar-space"), "sp");
    EXPECT_EQ(req->body, std::string("\xff\xd8jpeg", 6));
}

// Pairs are sorted by name whatever order they were given in, and a pair without a value is left
// out, name included.
TEST_F(APITest, QueryPairsAreSortedAfterThePathsOwnQuery) {
    service.on("GET", "/api/q", Reply::json(200, "{}"));
    run(API().get("/api/q", {{"b", "2"}, {"a", "1"}, {"c", std::nullopt}}));
    EXPECT_EQ(service.last("GET", "/api/q")->query, "a=1&b=2");
    // The path's own z=9 stays in front although z sorts after a and b. Values are encoded as
    // UTF-8 bytes, a space becomes %20 and not a plus, and the ampersand is escaped so that it
    // cannot start another pair.
    run(API().get("/api/q?z=9", {{"b", "x y&z"}, {"a", "é"}}));
    EXPECT_EQ(service.last("GET", "/api/q")->query, "z=9&a=%C3%A9&b=x%20y%26z");
    // A full URL as the path ignores the origin and keeps its own query first.
    run(API().get(service.origin() + "/api/q?k=1", {{"a", "2"}}));
    EXPECT_EQ(service.last("GET", "/api/q")->query, "k=1&a=2");
}

// An id may contain characters that mean something in a URL. Unescaped, the slash would add a path
// segment, the question mark would start a query and the hash would cut off the rest.
TEST_F(APITest, IdentifiersStayOneSegment) {
    service.on("DELETE", "/api/chats/:id", Reply::json(200, "{}"));
    run(API().del("/api/chats/" + API::segment("a/b?c#d")));
    auto req = service.last("DELETE", "/api/chats/:id");
    ASSERT_TRUE(req);
    EXPECT_EQ(req->path, "/api/chats/a%2Fb%3Fc%23d");
    // Stays empty because the question mark in the id was escaped.
    EXPECT_EQ(req->query, "");
}

// A 200 fails when ok is the boolean false and error has text; a number 0, or false without a
// text, still counts as success, and so does a body that is not JSON. An error status always fails
// in these cases, with the service's text if it sent one and the general sentence if not.
TEST_F(APITest, ReplyMapping) {
    struct Case {
        int status;
        const char* body;
        bool ok;
        QString text;
        // Server errors, 500 and 503 here, are reported. A 402 or 404, or a refusal inside a 200,
        // is an answer to the user and is not.
        bool reported;
    };
    const Case cases[] = {
        {200, R"({"ok":false,"error":"Nope"})", false, "Nope", false},
        {200, R"({"ok":false})", true, "", false},
        {200, R"({"ok":false,"error":""})", true, "", false},
        {200, R"({"ok":0,"error":"x"})", true, "", false},
        {204, "", true, "", false},
        {200, "not json", true, "", false},
        {404, "", false, "Something went wrong. Try again.", false},
        {402, R"({"error":"Upgrade to ask more."})", false, "Upgrade to ask more.", false},
        {503, R"({"error":"Down for a moment"})", false, "Down for a moment", true},
        {500, "[]", false, "Something went wrong. Try again.", true},
    };
    Track::setConsent("yes");
    for (const Case& c : cases) {
        // Empties the queue so that the count below belongs to this case; consent is given again
        // after the reset.
        Track::shared().reset();
        Track::setConsent("yes");
        service.on("GET", "/api/r", Reply::json(c.status, c.body));
        Result<JSON> r = run(API().get("/api/r", {{"x", "1"}}));
        settle();
        EXPECT_EQ(r.ok(), c.ok) << c.status << " " << c.body;
        if (!r.ok()) {
            // The status travels with the text, so a refusal inside a 200 carries 200.
            EXPECT_EQ(r.error(), APIError::message(c.text, c.status)) << c.body;
            EXPECT_EQ(r.error().description(), c.text);
        }
        auto reports = queued("client_error");
        ASSERT_EQ(reports.size(), c.reported ? 1u : 0u) << c.status << " " << c.body;
        if (c.reported) {
            EXPECT_EQ(reports[0].props.value("message").text(), c.text);
            // The request had x=1 in its query, and the report must hold the path without it.
            EXPECT_EQ(reports[0].props.value("path").text(), "/api/r");
        }
    }
}

TEST_F(APITest, UnauthorisedDropsTheStoredTokenAndSignsOutOnce) {
    // Starts listening before any call, as a spy sees just the signals emitted after it was made.
    QSignalSpy notices(&Notices::shared(), &Notices::posted);
    service.on("GET", "/api/me", Reply::json(401, R"({"error":"no"})"));
    store->items.insert(TokenStore::deviceTokenKey, "tok");
    // The caller has its error, and the token is gone, before the notice arrives.
    int noticesSeenByCaller = -1;
    bool tokenGoneForCaller = false;
    // The coroutine uses the lambda's captures after it resumes, so the lambda is a named local
    // that outlives the call.
    auto caller = [&]() -> QCoro::Task<Result<JSON>> {
        const API api;
        Result<JSON> r = co_await api.get("/api/me");
        // Read right after the coroutine resumes, which fixes the order: the result first, the
        // notice later. The starting value of -1 would remain if it never got here.
        noticesSeenByCaller = int(notices.count());
        tokenGoneForCaller = !store->items.contains(TokenStore::deviceTokenKey);
        co_return r;
    };
    Result<JSON> r = run(caller());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), APIError::signedOut());
    EXPECT_EQ(r.error().description(), "You're signed out. Sign in again.");
    EXPECT_EQ(noticesSeenByCaller, 0);
    EXPECT_TRUE(tokenGoneForCaller);
    settle();
    ASSERT_EQ(notices.count(), 1);
    // The first argument of the first emission is the notice's name.
    EXPECT_EQ(notices[0][0].toString(), "nolvar.signed-out");

    // Without a stored token nothing is deleted and nothing is posted.
    r = run(API().get("/api/me"));
    EXPECT_EQ(r.error(), APIError::signedOut());
    settle();
    // Still the one from the first call, so the second refusal added none.
    EXPECT_EQ(notices.count(), 1);
}

// A refusal answers the token its request carried: only when that is still the one stored does it sign out.
// A long upload of an earlier account, overtaken by another sign-in, just fails.
TEST_F(APITest, UnauthorisedSignsOutOnlyTheTokenItAnswers) {
    struct Case {
        const char* name;
        // The token the request leaves with, or none.
        std::optional<QString> sent;
        // What the store holds by the time the 401 is sent, after the test has changed it.
        std::optional<QString> storedAtReply;
        bool signsOut;
    };
    const Case cases[] = {
        {"the token stored now", "tok-a", "tok-a", true},
        {"an earlier account's token", "tok-a", "tok-b", false},
        {"no token, one stored since", std::nullopt, "tok-b", false},
        {"a token removed since", "tok-a", std::nullopt, false},
    };
    // The service answers once the test has changed the store: the request is then on its way.
    std::atomic<bool> answer = false;
    // Holds the reply until the test says so. The wait is bounded, so an assertion that ends the
    // test early does not leave the handler waiting for good.
    service.on("PUT", "/api/upload", [&answer](const standin::Recorded&) {
        for (int waited = 0; !answer && waited < patientMs; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Reply::json(401, R"({"error":"no"})");
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy notices(&Notices::shared(), &Notices::posted);
        store->items.clear();
        if (c.sent)
            store->items.insert(TokenStore::deviceTokenKey, *c.sent);
        service.clearLog();
        // Must be set back before the call starts, or the handler would answer before the store
        // has been changed.
        answer = false;
        // The call is kept as a task and finished later by run, so the store can change while it
        // is under way.
        QCoro::Task<Result<JSON>> call = API().upload("/api/upload", "bytes", "text/plain");
        // The request has reached the service, so its token is fixed; a change of the store before
        // this point could alter what is sent.
        ASSERT_TRUE(spinUntil([&] { return service.count("PUT", "/api/upload") == 1; }));
        store->items.remove(TokenStore::deviceTokenKey);
        if (c.storedAtReply)
            store->items.insert(TokenStore::deviceTokenKey, *c.storedAtReply);
        answer = true;
        Result<JSON> r = run(std::move(call));
        settle();
        ASSERT_FALSE(r.ok());
        // Confirms that the request went with the earlier token, not with the one stored later.
        EXPECT_EQ(service.last("PUT", "/api/upload")->header("authorization"),
                  c.sent ? std::optional<std::string>("Bearer " + c.sent->toStdString()) : std::nullopt);
        EXPECT_EQ(notices.count(), c.signsOut ? 1 : 0);
        // The stored token goes when it is the refused one. In the second case tok-a is refused
        // and tok-b must still be there.
        EXPECT_EQ(store->items.value(TokenStore::deviceTokenKey).toStdString(),
                  c.signsOut ? "" : c.storedAtReply.value_or(QString()).toStdString());
        // Whoever is signed in now is not told to sign in again.
        const bool someoneElseSignedIn = c.storedAtReply && !c.signsOut;
        EXPECT_EQ(r.error().description().toStdString(), someoneElseSignedIn
                                                             ? "Something went wrong. Try again."
                                                             : "You're signed out. Sign in again.");
        EXPECT_EQ(r.error().kind() == APIError::Case::signedOut, !someoneElseSignedIn);
    }
}

// A second server on the same machine has another port and so another origin, which is enough to
// withhold the token.
TEST_F(APITest, TheTokenGoesOnlyToTheServiceOrigin) {
    standin::StandIn other;
    other.on("GET", "/pic.png", Reply::json(401, "{}"));
    store->items.insert(TokenStore::deviceTokenKey, "tok");
    QSignalSpy notices(&Notices::shared(), &Notices::posted);
    Result<JSON> r = run(API().get(other.origin() + "/pic.png"));
    settle();
    ASSERT_FALSE(r.ok());
    // The plain message error, not the signed-out one a 401 from the service itself would give.
    EXPECT_EQ(r.error().kind(), APIError::Case::message);
    EXPECT_FALSE(other.last("GET", "/pic.png")->header("authorization"));
    // A 401 from elsewhere signs nobody out.
    EXPECT_TRUE(store->items.contains(TokenStore::deviceTokenKey));
    EXPECT_EQ(notices.count(), 0);
}

// Qt's network access can open file, data and qrc addresses by itself, so the client has to turn
// them down before Qt sees them.
TEST_F(APITest, OnlyHttpUrlsAreLoaded) {
    for (const char* url : {"file:///etc/passwd", "data:text/plain,hi", "qrc:/x", "ftp://127.0.0.1/x"}) {
        Result<JSON> r = run(API().get(url));
        ASSERT_FALSE(r.ok()) << url;
        EXPECT_EQ(r.error().kind(), APIError::Case::message) << url;
    }
    // Nothing may fall back to the service's origin either.
    EXPECT_TRUE(service.requests().empty());
}

// A dropped reply gives the offline error although its head said 200, and one report goes into the
// queue.
TEST_F(APITest, TransportFailuresAreOfflineAndReported) {
    Track::setConsent("yes");
    service.on("GET", "/api/cut", cut("{\"a\":1}"));
    Result<JSON> r = run(API().get("/api/cut?secret=1"));
    settle();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), APIError::offline());
    EXPECT_EQ(r.error().description(), "We couldn't reach Nolvar. Check your connection and try again.");
    auto reports = queued("client_error");
    ASSERT_EQ(reports.size(), 1u);
    // The query is left out of the report, since it can hold private values such as the secret
    // here.
    EXPECT_EQ(reports[0].props.value("path").text(), "/api/cut");

    // The analytics path is never reported, so a failed batch cannot cause another.
    service.on("POST", "/api/analytics", cut("{}"));
    r = run(API().post("/api/analytics", JSON::object({})));
    settle();
    EXPECT_EQ(r.error(), APIError::offline());
    // The count has not moved since the first report.
    EXPECT_EQ(queued("client_error").size(), 1u);

    // Nothing listening at all.
    qputenv("NOLVAR_ORIGIN", "http://127.0.0.1:1");
    // The new origin applies to a call made after it was set, so it is looked up per call and not
    // kept from the start.
    r = run(API().get("/api/none"));
    EXPECT_EQ(r.error(), APIError::offline());
}

// The check compares the declared Content-Length with the bytes received. Ten declared and three
// received is short; spaces around the number do not matter. Where there is no usable length,
// because it is missing, is not a number or counts compressed bytes, nothing can be concluded and
// the reply is not called short.
TEST_F(APITest, ABodyShorterThanItsHeadDeclaredIsCutShort) {
    struct Case {
        QList<std::pair<QByteArray, QByteArray>> head;
        // Bytes the caller has read, counted after any decompression.
        qint64 received;
        bool cutShort;
    };
    const std::vector<Case> cases = {
        {{{"Content-Length", "10"}}, 3, true},
        {{{"Content-Length", "1"}}, 0, true},
        {{{"Content-Length", " 3 "}}, 3, false},
        {{}, 0, false},
        {{{"Content-Length", "many"}}, 0, false},
        // Qt inflated it: the bytes read are not the bytes sent.
        {{{"Content-Length", "22"}, {"Content-Encoding", "gzip"}}, 2, false},
    };
    for (const auto& c : cases) {
        HeldReply reply(c.head);
        EXPECT_EQ(recipe::endedShort(reply, c.received), c.cutShort)
            << (c.head.isEmpty() ? "" : c.head.front().second.toStdString()) << " " << c.received;
    }
}

// The text has 300 characters, and the first 150 take two bytes each in UTF-8. A cut at 120 bytes
// would keep 60 of them, so the expected 120 shows that characters are counted.
TEST_F(APITest, ReportCarriesTheFirst120Characters) {
    Track::setConsent("yes");
    const QString text = QString("é").repeated(150) + QString("x").repeated(150);
    service.on("GET", "/api/long", Reply::json(500, JSON::object({{"error", text}}).encoded().toStdString()));
    Result<JSON> r = run(API().get("/api/long"));
    settle();
    // The caller keeps the full text; the cut applies to the report alone.
    EXPECT_EQ(r.error().text(), text);
    auto reports = queued("client_error");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].props.value("message").text(), QString("é").repeated(120));
    // Grapheme clusters, not code units: a letter with a combining mark counts once.
    EXPECT_EQ(API::firstCharacters(QString::fromUtf8("e\u0301e\u0301e\u0301"), 2),
              QString::fromUtf8("e\u0301e\u0301"));
    // A text shorter than the limit comes back whole, without padding.
    EXPECT_EQ(API::firstCharacters("abc", 120), "abc");
}

// The 503 would be reported if consent were given, so the empty queue is due to the refusal of
// consent.
TEST_F(APITest, ReportsNeedConsent) {
    service.on("GET", "/api/down", Reply::json(503, "{}"));
    Track::setConsent("no");
    run(API().get("/api/down"));
    settle();
    EXPECT_TRUE(queued("client_error").empty());
}

TEST_F(APITest, CancellingAbortsTheReplyAndIsNotReported) {
    Track::setConsent("yes");
    service.on("GET", "/api/slow", delayed("{}", 3000));
    CallScope scope;
    bool finished = false;
    std::optional<Result<JSON>> result;
    // The lambda is a temporary that is gone at the end of this statement while its coroutine
    // still runs. Everything it needs therefore comes in as parameters, which the coroutine keeps,
    // and nothing is captured.
    auto call = [](API api, bool* done, std::optional<Result<JSON>>* out) -> QCoro::Task<> {
        *out = co_await api.get("/api/slow");
        *done = true;
    }(API(&scope), &finished, &result);
    // Cancels a request that is really under way, not one still to be sent.
    ASSERT_TRUE(service.waitForRequests(1, 5000));
    QElapsedTimer elapsed;
    elapsed.start();
    scope.cancel();
    ASSERT_TRUE(spinUntil([&] { return finished; }, 2000));
    // Well below the reply's 3000 ms, so the call ended because of the cancel and not because the
    // reply came.
    EXPECT_LT(elapsed.elapsed(), 1500);
    EXPECT_TRUE(result->cancelled());
    // A cancelled call has no sentence to show, so a screen that prints the description prints
    // nothing.
    EXPECT_TRUE(result->failure().description().isEmpty());
    settle();
    EXPECT_TRUE(queued("client_error").empty());
}

namespace {

// An owner that starts a call and writes into itself when the reply arrives.
class Owner : public QObject {
public:
    // The flag belongs to the test, not to the owner, so it can still be written once the owner is
    // gone.
    explicit Owner(bool* resumed) : m_resumed(resumed) {}
    // After the co_await the object may no longer exist. The flag's address and a guarded pointer
    // are copied into locals before it, and no member is touched until the pointer has been
    // checked.
    QCoro::Task<> load() {
        // QPointer turns null when the QObject is destroyed, which a plain this would not show.
        QPointer<Owner> self(this);
        bool* resumed = m_resumed;
        // Ties the call to this object, so that destroying it ends the call.
        const API api(this);
        Result<JSON> r = co_await api.get("/api/slow");
        *resumed = true;
        if (!self)
            co_return;
        m_value = r ? r->text() : QString("failed");
    }
    QString m_value;

private:
    bool* m_resumed;
};

} // namespace

// Passing needs both halves: the coroutine must resume after the delete, and it must then leave
// without using the owner.
TEST_F(APITest, DestroyingTheOwnerMidFlightTouchesNothing) {
    service.on("GET", "/api/slow", delayed("\"late\"", 400));
    bool resumed = false;
    auto* owner = new Owner(&resumed);
    // The returned task is dropped, and the coroutine carries on without it.
    owner->load();
    ASSERT_TRUE(service.waitForRequests(1, 5000));
    delete owner; // under AddressSanitizer, any write into the owner after this fails the test
    // The local flag is set before the owner is checked, so it turns true even though the owner is
    // gone.
    ASSERT_TRUE(spinUntil([&] { return resumed; }, 3000));
    settle();
}

// Two changes of one thing go out in the order made: the second waits for the first, so a slow first one
// never lands over it. Another thing's change goes at once; a scope cancelled ends its waiting ones.
TEST_F(APITest, ChangesOfOneThingGoOutInTurn) {
    // Shared with the handler, which stays registered with the service and may still be waiting
    // when the test returns early.
    auto released = std::make_shared<std::atomic<bool>>(false);
    auto calls = std::make_shared<std::atomic<int>>(0);
    service.on("PATCH", "/api/chats/c1", [released, calls](const standin::Recorded&) {
        // Holds the first request alone. The atomic increment gives one caller the 0 even if
        // handlers run side by side.
        const bool first = (*calls)++ == 0;
        for (int waited = 0; first && !*released && waited < 10000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Reply::json(200, "{}");
    });
    service.on("PATCH", "/api/chats/c2", Reply::json(200, "{}"));
    CallScope scope;
    int ended = 0;
    // Captures nothing, so the coroutine lives on its own copies of the arguments. The counter
    // goes up however the call ends, also when it is cancelled.
    const auto patch = [](API api, QString path, QString title, int* done) -> QCoro::Task<> {
        const JSON body = JSON::object({{QStringLiteral("title"), JSON(title)}});
        auto call = api.patch(path, body);
        co_await std::move(call);
        ++*done;
    };
    patch(API(&scope), "/api/chats/c1", "First", &ended);
    patch(API(&scope), "/api/chats/c1", "Second", &ended);
    patch(API(&scope), "/api/chats/c2", "Other", &ended);
    // The one that has ended is the change of c2, which overtook the held c1 and did not queue
    // behind it.
    ASSERT_TRUE(spinUntil([&] { return ended == 1 && service.count("PATCH", "/api/chats/c1") == 1; }, 5000));
    // Gives the second change time to go out wrongly before its absence is checked.
    QTest::qWait(150);
    EXPECT_EQ(service.count("PATCH", "/api/chats/c1"), 1);
    *released = true;
    ASSERT_TRUE(spinUntil([&] { return ended == 3; }, 5000));
    // The later title arrives last, so it is the one that stays.
    EXPECT_EQ(service.last("PATCH", "/api/chats/c1")->body, R"({"title":"Second"})");

    // Held again: the waiting one ends with its scope and is never sent.
    *released = false;
    *calls = 0;
    // With the counter back at 0, this request is held as the first one was.
    patch(API(&scope), "/api/chats/c1", "Third", &ended);
    patch(API(&scope), "/api/chats/c1", "Fourth", &ended);
    // Three in total: First, Second and now Third. Fourth is still waiting inside the client.
    ASSERT_TRUE(spinUntil([&] { return service.count("PATCH", "/api/chats/c1") == 3; }, 5000));
    scope.cancel();
    // Both have ended, the one at the service and the one in the queue, while the handler was
    // still holding.
    ASSERT_TRUE(spinUntil([&] { return ended == 5; }, 5000));
    *released = true;
    settle();
    // Letting the handler go does not bring Fourth out after its scope was cancelled.
    EXPECT_EQ(service.count("PATCH", "/api/chats/c1"), 3);
}

// A change asked for again while the same one is still under way (a second press of Add) is not sent again:
// both callers hear the one reply. One asked for again after another change of the same thing, or once the
// first has ended, or outside the session's scope, goes out.
TEST_F(APITest, TheSameChangeUnderWayIsSentOnce) {
    // The 300 ms keep the first add under way while the others of its case are made; an instant
    // reply would leave nothing to join.
    service.on("POST", "/api/tasks", delayed(R"({"ok":true,"id":"t1"})", 300));
    service.on("PATCH", "/api/tasks/t1", delayed("{}", 300));
    CallScope scope;
    std::vector<Result<JSON>> replies;
    // Each caller adds its own reply to out, so the number of replies shows that those who joined
    // were answered too.
    const auto send = [](API api, QByteArray method, QString path, QString title,
                         std::vector<Result<JSON>>* out) -> QCoro::Task<> {
        const JSON body = JSON::object({{QStringLiteral("title"), JSON(title)}});
        auto call = method == "POST" ? api.post(path, body) : api.patch(path, body);
        Result<JSON> reply = co_await std::move(call);
        out->push_back(std::move(reply));
    };
    struct Case {
        const char* name;
        std::vector<std::tuple<QByteArray, QString, QString>> changes;
        // False uses an API without a scope, where equal changes are not joined.
        bool scoped;
        // Requests that reach the service, which can be fewer than the changes made.
        int sent;
    };
    const std::vector<Case> cases = {
        {"twice the same add",
         {{"POST", "/api/tasks", "Call Ana"}, {"POST", "/api/tasks", "Call Ana"}},
         true,
         1},
        {"three times",
         {{"POST", "/api/tasks", "A"}, {"POST", "/api/tasks", "A"}, {"POST", "/api/tasks", "A"}},
         true,
         1},
        {"another title", {{"POST", "/api/tasks", "Call Ana"}, {"POST", "/api/tasks", "Call Bea"}}, true, 2},
        {"another change between",
         {{"PATCH", "/api/tasks/t1", "A"}, {"PATCH", "/api/tasks/t1", "B"}, {"PATCH", "/api/tasks/t1", "A"}},
         true,
         3},
        {"outside the session's scope", {{"POST", "/api/tasks", "X"}, {"POST", "/api/tasks", "X"}}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearLog();
        replies.clear();
        // The calls are started without waiting for one another, so they overlap.
        for (const auto& [method, path, title] : c.changes)
            send(c.scoped ? API(&scope) : API(), method, path, title, &replies);
        // One reply for each change made, including those that were not sent themselves.
        ASSERT_TRUE(spinUntil([&] { return replies.size() == c.changes.size(); }, 5000));
        // The order A, B, A must give three. If the last A were joined to the first, B would be
        // the last to arrive and the title would end up wrong.
        EXPECT_EQ(int(service.requests().size()), c.sent);
        for (const auto& reply : replies)
            EXPECT_TRUE(reply.ok());
    }
    // Once the first has ended, the same change is a change of its own.
    replies.clear();
    service.clearLog();
    send(API(&scope), "POST", "/api/tasks", "Call Ana", &replies);
    ASSERT_TRUE(spinUntil([&] { return replies.size() == 1; }, 5000));
    send(API(&scope), "POST", "/api/tasks", "Call Ana", &replies);
    // The same add was made after the first had been answered, so it counts as new and reaches the
    // service too.
    ASSERT_TRUE(spinUntil([&] { return replies.size() == 2; }, 5000));
    EXPECT_EQ(service.requests().size(), 2u);
    // The scope must forget a change once it has ended, or a later equal one would join a call
    // that is over.
    EXPECT_EQ(scope.changesUnderWay(), 0);
}

// A change of the user's goes with a key by which the service stores it once. Sent again after its reply
// said nothing of it (refused, or cut short on its way back after the service may have stored it), the same
// change of the same thing goes with the same key; answered, or after another change of that thing, a
// change like it makes a fresh key. Reads and changes outside the session's scope go without one.
TEST_F(APITest, AChangeTriedAgainAfterItsReplyWasLostGoesWithItsKey) {
    enum Outcome { answered, refused, cutShort };
    // The replies to give, taken from the front one per request. The vector has no lock, so it is
    // filled before the steps start and the steps run one at a time.
    auto outcomes = std::make_shared<std::vector<Outcome>>();
    const auto answer = [outcomes](const standin::Recorded&) {
        // With nothing left in the list the service answers normally, as it would for an extra
        // request.
        const Outcome outcome = outcomes->empty() ? answered : outcomes->front();
        if (!outcomes->empty())
            outcomes->erase(outcomes->begin());
        return outcome == refused    ? Reply::json(503, R"({"error":"Busy."})")
               : outcome == cutShort ? cut(R"({"ok":true,"id":"t1"})")
                                     : Reply::json(200, R"({"ok":true,"id":"t1"})");
    };
    service.on("POST", "/api/tasks", answer);
    service.on("PATCH", "/api/tasks/t1", answer);
    CallScope scope;
    struct Step {
        const char* method;
        const char* path;
        const char* title;
        Outcome outcome;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // One letter a step: steps of the same letter went with the same key.
        const char* keys;
    };
    // Each case has titles of its own because the scope is shared by all of them; a key kept from
    // one case cannot match in the next.
    const std::vector<Case> cases = {
        {"answered, then the same",
         {{"POST", "/api/tasks", "A", answered}, {"POST", "/api/tasks", "A", answered}},
         "ab"},
        {"refused, then the same",
         {{"POST", "/api/tasks", "B", refused}, {"POST", "/api/tasks", "B", answered}},
         "aa"},
        {"cut short, then the same",
         {{"POST", "/api/tasks", "C", cutShort}, {"POST", "/api/tasks", "C", answered}},
         "aa"},
        {"refused twice, answered, then the same",
         {{"POST", "/api/tasks", "D", refused},
          {"POST", "/api/tasks", "D", cutShort},
          {"POST", "/api/tasks", "D", answered},
          {"POST", "/api/tasks", "D", answered}},
         "aaab"},
        {"refused, another add, then the first",
         {{"POST", "/api/tasks", "E", refused},
          {"POST", "/api/tasks", "F", answered},
          {"POST", "/api/tasks", "E", answered}},
         "abc"},
        {"refused, a change of another thing, then the same",
         {{"POST", "/api/tasks", "G", refused},
          {"PATCH", "/api/tasks/t1", "G", answered},
          {"POST", "/api/tasks", "G", answered}},
         "aba"},
        {"a title refused, another, then the first again",
         {{"PATCH", "/api/tasks/t1", "H", refused},
          {"PATCH", "/api/tasks/t1", "I", answered},
          {"PATCH", "/api/tasks/t1", "H", answered}},
         "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearLog();
        outcomes->clear();
        for (const Step& step : c.steps)
            outcomes->push_back(step.outcome);
        // Each step ends before the next begins. Otherwise equal changes would be joined into one
        // request and there would be no second key to compare.
        for (const Step& step : c.steps) {
            const JSON body =
                JSON::object({{QStringLiteral("title"), JSON(QString::fromLatin1(step.title))}});
            const API api(&scope);
            run(std::string(step.method) == "POST" ? api.post(step.path, body) : api.patch(step.path, body));
        }
        const auto sent = service.requests();
        // One request per step, so the letters below line up with the steps.
        ASSERT_EQ(sent.size(), c.steps.size());
        std::map<std::string, char> letters;
        std::string said;
        for (const auto& request : sent) {
            const auto key = request.header("idempotency-key");
            ASSERT_TRUE(key && !key->empty()) << request.method << ' ' << request.path;
            // A new key takes the next letter. The right-hand side is evaluated before the map
            // gains the entry, so the first key gives size 0 and the letter a. Keys k1, k2, k1
            // then spell "aba".
            if (!letters.count(*key))
                letters[*key] = char('a' + letters.size());
            said += letters[*key];
        }
        EXPECT_EQ(said, c.keys);
    }

    // Without a key: a read, and a change made outside the session's scope.
    service.on("GET", "/api/tasks", Reply::json(200, "[]"));
    service.clearLog();
    run(API(&scope).get("/api/tasks"));
    run(API().post("/api/tasks", JSON::object({{QStringLiteral("title"), JSON(QStringLiteral("J"))}})));
    // Both calls have finished, so the log holds the read and the change.
    for (const auto& request : service.requests())
        EXPECT_FALSE(request.header("idempotency-key")) << request.method << ' ' << request.path;
}

// Qt keeps six connections to the service; a request made while all six are busy waits for one, and when one
// of them drops, Qt fails every request still waiting with that drop, though none of them was sent. A read,
// or a change of the user's (which goes with its key, so the service stores it once however often it comes),
// is sent again then; a change without a key is not, as nothing says it was not stored.
TEST_F(APITest, ARequestWaitingForAConnectionOutlivesAnotherRequestsDrop) {
    // Two separate switches: one drops a single connection while the other keeps the remaining
    // five occupied.
    auto released = std::make_shared<std::atomic<bool>>(false);
    auto dropNow = std::make_shared<std::atomic<bool>>(false);
    // Builds a handler that gives reply once flag is set. Both are copied into it, so it does not
    // depend on the test's locals, and the wait ends after about ten seconds at the latest.
    const auto heldUntil = [](std::shared_ptr<std::atomic<bool>> flag, Reply reply) {
        return [flag, reply](const standin::Recorded&) {
            for (int waited = 0; !*flag && waited < 10000; waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return reply;
        };
    };
    service.on("GET", "/api/busy", heldUntil(released, Reply::json(200, "{}")));
    service.on("GET", "/api/dropped", heldUntil(dropNow, cut("")));
    service.on("PATCH", "/api/tasks/t1", Reply::json(200, R"({"ok":true})"));
    service.on("POST", "/api/tasks", Reply::json(200, R"({"ok":true,"id":"t2"})"));
    service.on("GET", "/api/tasks", Reply::json(200, "[]"));
    CallScope scope;
    using Kept = std::shared_ptr<std::optional<Result<JSON>>>;
    // Stores the result in shared memory, since a call may outlast the round that started it. An
    // empty optional means that it has not ended.
    const auto keep = [](QCoro::Task<Result<JSON>> call, Kept out) -> QCoro::Task<> {
        *out = co_await std::move(call);
    };
    // Checks that there is a result and that it was not cancelled before reading the error, so it
    // can be asked about any call.
    const auto offline = [](const Kept& r) {
        return r->has_value() && !r->value().ok() && !r->value().cancelled() &&
               r->value().error() == APIError::offline();
    };
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        bool scoped;
        // Whether the change may be repeated after the drop. The scoped PATCH carries a key and
        // the GET changes nothing; the unscoped POST has neither excuse.
        bool sentAgain;
    };
    const std::vector<Case> cases = {
        {"a change of the user's", "PATCH", "/api/tasks/t1", true, true},
        {"a read", "GET", "/api/tasks", true, true},
        {"a change without a key", "POST", "/api/tasks", false, false},
    };
    // Which request Qt fails with the drop depends on how its thread reads the close: a few rounds each.
    for (int round = 0; round < 9; ++round) {
        // Nine rounds over three cases make three rounds each.
        const Case& c = cases[round % cases.size()];
        SCOPED_TRACE(c.name);
        service.clearLog();
        *released = false;
        *dropNow = false;
        std::vector<Kept> busy;
        // Request 0 will be dropped and the other five stay busy, which fills the six connections.
        for (int i = 0; i < 6; ++i) {
            busy.push_back(std::make_shared<std::optional<Result<JSON>>>());
            keep(API().get(i == 0 ? "/api/dropped" : "/api/busy"), busy.back());
        }
        // Kept in a variable and asserted after the handlers are released, so that a failure here
        // does not leave the test with requests still held.
        const bool allBusy = spinUntil([&] { return service.requests().size() == 6; }, 5000);
        auto waiting = std::make_shared<std::optional<Result<JSON>>>();
        const API api = c.scoped ? API(&scope) : API();
        const JSON body = JSON::object({{QStringLiteral("title"), JSON(QStringLiteral("Call Ana"))}});
        const std::string method = c.method;
        keep(method == "GET"     ? api.get(c.path)
             : method == "PATCH" ? api.patch(c.path, body)
                                 : api.post(c.path, body),
             waiting);
        // It waits for a connection behind the six.
        QTest::qWait(300);
        // Has not reached the service, so whatever happens to it next comes from the drop.
        EXPECT_EQ(service.count(c.method, c.path), 0);
        *dropNow = true;
        // The other five are still held at this point, so the waiting request must finish through
        // the connection that came free.
        const bool ended = spinUntil([&] { return busy[0]->has_value() && waiting->has_value(); }, 5000);
        *released = true;
        // Every call has to end before the next round sets the two flags back, or handlers of this
        // round would start waiting again.
        ASSERT_TRUE(spinUntil([&] {
            return waiting->has_value() &&
                   std::all_of(busy.begin(), busy.end(), [](const Kept& r) { return r->has_value(); });
        }));
        ASSERT_TRUE(allBusy);
        EXPECT_TRUE(ended);
        EXPECT_TRUE(offline(busy[0]))
            << (busy[0]->value().ok() ? "answered" : busy[0]->value().failure().description().toStdString());
        if (c.sentAgain) {
            EXPECT_TRUE(waiting->value().ok()) << waiting->value().failure().description().toStdString();
            // Exactly one arrival: the failed attempt never reached the service and the repeat
            // did.
            EXPECT_EQ(service.count(c.method, c.path), 1);
        } else {
            // Sent at most once: failed with the drop, or sent when Qt did not fail it.
            EXPECT_TRUE(offline(waiting) || waiting->value().ok());
            // The result and the log must agree: an offline error means the service did not see
            // it, a success means it saw it once.
            EXPECT_EQ(service.count(c.method, c.path), waiting->value().ok() ? 1 : 0);
        }
    }
}

// An absolute address is kept, a path that starts with a slash goes onto the service's origin, and
// a path without one gives nothing, as does a missing or null text.
TEST_F(APITest, ResolveURL) {
    const QString origin = service.origin();
    EXPECT_FALSE(API::resolveURL(std::nullopt));
    EXPECT_FALSE(API::resolveURL(QString()));
    EXPECT_EQ(API::resolveURL(QString("https://cdn.example.org/a.png")),
              QUrl("https://cdn.example.org/a.png"));
    EXPECT_EQ(API::resolveURL(QString("/api/brain/1/picture")), QUrl(origin + "/api/brain/1/picture"));
    EXPECT_FALSE(API::resolveURL(QString("relative/path")));
}

// The environment comes first, then the settings, then the built-in address. A value that cannot
// be used is passed over and does not stop the search, so the bad environment value here falls
// through to the next source.
TEST_F(APITest, OriginLookup) {
    QSettings settings;
    // Settings persist between runs, so a value left there would decide the first check.
    settings.remove("NOLVAR_ORIGIN");
    qputenv("NOLVAR_ORIGIN", "no scheme here");
    EXPECT_EQ(API::origin(), QUrl("https://app.nolvar.com"));
    settings.setValue("NOLVAR_ORIGIN", "https://configured.example.org");
    EXPECT_EQ(API::origin(), QUrl("https://configured.example.org"));
    // Plain http would carry the token in the clear: only loopback hosts may use it.
    qputenv("NOLVAR_ORIGIN", "http://service.example.org");
    EXPECT_EQ(API::origin(), QUrl("https://configured.example.org"));
    qputenv("NOLVAR_ORIGIN", "http://localhost:8765");
    // The environment wins although the settings still hold a usable address.
    EXPECT_EQ(API::origin(), QUrl("http://localhost:8765"));
    // Takes the stored value out again, as it would otherwise redirect later tests.
    settings.remove("NOLVAR_ORIGIN");
}

// The name is taken from a quoted filename and reduced to its last path component without leading
// dots, so "../../.bashrc" becomes "bashrc" and cannot leave the folder or name a hidden file. An
// unquoted, empty or missing name gives an empty one.
TEST_F(APITest, DownloadNamesAndFailures) {
    struct Case {
        const char* disposition;
        QString name;
    };
    const Case cases[] = {{"attachment; filename=\"Notes.md\"", "Notes.md"},
                          {"attachment; filename=Notes.md", ""},
                          {nullptr, ""},
                          {"attachment; filename=\"../../.bashrc\"", "bashrc"},
                          {"attachment; filename=\"/etc/passwd\"", "passwd"},
                          {"attachment; filename=\"\"", ""}};
    for (const Case& c : cases) {
        Reply reply = Reply::json(200, "# Notes");
        reply.contentType = "text/markdown";
        // A null disposition stands for a reply without the header, which differs from an empty
        // filename.
        if (c.disposition)
            reply.headers.emplace_back("Content-Disposition", c.disposition);
        service.on("GET", "/api/brain/:id/export", reply);
        // Awaited directly, because run handles JSON results and a download returns bytes with a
        // name.
        auto r = await(API().download("/api/brain/7/export", {{"format", "md"}, {"summary", "1"}}));
        ASSERT_TRUE(r && r->ok());
        EXPECT_EQ((*r)->bytes, QByteArray("# Notes"));
        EXPECT_EQ((*r)->fileName, c.name) << (c.disposition ? c.disposition : "none");
    }
    auto req = service.last("GET", "/api/brain/:id/export");
    EXPECT_EQ(req->query, "format=md&summary=1");
    // No space was passed, so its header is left out, as for the other calls.
    EXPECT_FALSE(req->header("x-nolvar-space"));

    service.on("GET", "/api/brain/:id/export", Reply::json(404, ""));
    auto r = await(API().download("/api/brain/8/export"));
    ASSERT_TRUE(r && !r->ok());
    // A failed download maps its error as the JSON calls do: an empty 404 gets the general
    // sentence.
    EXPECT_EQ(r->error(), APIError::message("Something went wrong. Try again.", 404));
}
