/*
 * Exercises StandIn, a local HTTP server that answers registered routes with prepared replies and
 * logs the requests it gets. Each test starts its own instance, registers replies with on(), sends
 * requests to its port, then checks both what the client received and what the log holds. Two
 * clients are used: receive() takes a port and exposes the separate pieces of a body, while
 * fetch() goes through Qt's network stack and shows the errors Qt reports. Replies can be delayed,
 * split into chunks or cut off, and the server has to cope with concurrent requests and with being
 * destroyed in the middle of a reply.
 */
#include "service/standin/StandIn.h"
#include "tests/service/Http.h"

#include <QElapsedTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using nolvar::standin::Recorded;
using nolvar::standin::Reply;
using nolvar::standin::StandIn;
using nolvar::test::fetch;
using nolvar::test::receive;

namespace {

// Body expected with status 404 when no registered route matches.
const std::string notFound = R"({"error":"Not found"})";

TEST(StandIn, LogsWhatEachRequestCarried) {
    StandIn standIn;
    standIn.on("POST", "/api/chats/:id/share", Reply::json(201, R"({"url":"x"})"));

    // "%2F" is an encoded slash and the query is deliberately out of alphabetical order, so any
    // decoding or sorting on the way to the log would show.
    const auto got =
        receive(standIn.port(), "POST", "/api/chats/a%2Fb/share?b=2&a=1", R"({"visibility":"team"})",
                {{"X-Nolvar-Space", "space-1"}, {"Authorization", "Bearer secret"}});
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.status, 201);
    EXPECT_EQ(got.body(), R"({"url":"x"})");

    const auto seen = standIn.last("POST", "/api/chats/:id/share");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "POST");
    EXPECT_EQ(seen->path, "/api/chats/a%2Fb/share"); // as sent: an encoded "/" stays in its segment
    EXPECT_EQ(seen->query, "b=2&a=1");
    EXPECT_EQ(seen->params.at("id"), "a%2Fb");
    EXPECT_EQ(seen->body, R"({"visibility":"team"})");
    // The header went out as "X-Nolvar-Space" but is looked up in lower case, since names are
    // logged in lower case, as the loop below checks.
    EXPECT_EQ(seen->header("x-nolvar-space"), "space-1");
    EXPECT_EQ(seen->header("authorization"), "Bearer secret");
    EXPECT_EQ(seen->header("content-type"), "application/json");
    EXPECT_FALSE(seen->header("x-time-zone"));
    for (const auto& [name, value] : seen->headers) {
        EXPECT_EQ(name, QString::fromStdString(name).toLower().toStdString());
        EXPECT_NE(name, "remote_addr"); // httplib's own bookkeeping is not something the client sent
    }

    // A GET without a query has an empty one.
    receive(standIn.port(), "GET", "/api/me");
    EXPECT_EQ(standIn.last("GET", "/api/me")->query, "");
}

// The later registration for the same method and path wins, so "second" is expected, never
// "first". Methods match regardless of case, as the "delete" route answering DELETE shows.
TEST(StandIn, RoutesByMethodAndPathLatestFirst) {
    StandIn standIn;
    standIn.on("GET", "/api/me", Reply::json(200, "first"));
    standIn.on("GET", "/api/me", Reply::json(200, "second"));
    standIn.on("GET", "/api/chats/:id", Reply::json(200, "chat"));
    standIn.on("delete", "/api/chats/:id", Reply::json(200, "deleted"));
    // A route can take a function instead of a fixed reply; it is handed the recorded request, so
    // PUT /api/echo?x=1 with body "hello" gives "hello|x=1".
    standIn.on("PUT", "/api/echo",
               [](const Recorded& request) { return Reply::json(202, request.body + "|" + request.query); });

    struct Case {
        std::string method, target;
        int status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"GET", "/api/me", 200, "second"},
        {"GET", "/api/me?fresh=1", 200, "second"}, // the query is not part of the match
        {"GET", "/api/chats/42", 200, "chat"},
        {"DELETE", "/api/chats/42", 200, "deleted"},
        {"GET", "/api/chats/", 404, notFound}, // an empty segment is no identifier
        {"GET", "/api/chats/42/share", 404, notFound},
        {"GET", "/api/me/", 404, notFound},
        {"POST", "/api/me", 404, notFound},
        {"PUT", "/api/echo?x=1", 202, "hello|x=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target);
        const auto got = receive(standIn.port(), c.method, c.target, c.method == "PUT" ? "hello" : "");
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.body(), c.body);
    }

    // Requests answered with 404 are logged too, so the log has one entry per case, in the order
    // sent. The query is kept apart from the path, hence the "?" put back for the comparison.
    const auto log = standIn.requests();
    ASSERT_EQ(log.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(log[i].method + " " + log[i].path + (log[i].query.empty() ? "" : "?" + log[i].query),
                  cases[i].method + " " + cases[i].target);
    // Counts both /api/me and /api/me?fresh=1, but not /api/me/ or the POST.
    EXPECT_EQ(standIn.count("GET", "/api/me"), 2);
    EXPECT_EQ(standIn.count("GET", "/api/chats/:id"), 1);
    // count() accepts a concrete path as well as a pattern; the DELETE to the same path is left
    // out because the method differs.
    EXPECT_EQ(standIn.count("get", "/api/chats/42"), 1);
    EXPECT_EQ(standIn.last("GET", "/api/chats/:id")->params.at("id"), "42");
    EXPECT_FALSE(standIn.last("PATCH", "/api/me"));

    standIn.clearLog();
    EXPECT_TRUE(standIn.requests().empty());
    EXPECT_EQ(standIn.count("GET", "/api/me"), 0);
}

TEST(StandIn, AnswersWithStatusHeadersAndDelay) {
    StandIn standIn;
    auto busy = Reply::json(503, R"({"error":"Busy"})");
    busy.delayMs = 300;
    busy.headers = {{"Retry-After", "1"}};
    standIn.on("GET", "/api/slow", busy);

    QElapsedTimer clock;
    clock.start();
    const auto got = receive(standIn.port(), "GET", "/api/slow");
    // The delay comes before the answer, so the whole round trip takes at least the 300 ms set
    // above.
    EXPECT_GE(clock.elapsed(), 300);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.status, 503);
    EXPECT_EQ(got.body(), R"({"error":"Busy"})");
    EXPECT_EQ(httplib::detail::get_header_value(got.headers, "Retry-After", 0, ""), std::string("1"));
    EXPECT_EQ(httplib::detail::get_header_value(got.headers, "Content-Type", 0, ""),
              std::string("application/json"));
}

TEST(StandIn, StreamsEachChunkOnItsOwn) {
    StandIn standIn;
    Reply split;
    split.contentType = "text/event-stream";
    // A line broken in two, and "é" (C3 A9) cut between its two bytes; the empty chunk is passed over.
    split.chunks = {"data: {\"d\":\"caf", "\xC3", "", "\xA9\"}\nda", "ta: [DONE]\n"};
    // The pause spreads the chunks over time, which is what lets the Qt client below see more than
    // one read.
    split.chunkDelayMs = 30;
    standIn.on("POST", "/api/ask", split);
    // events() wraps each payload as "data: " plus the text plus one newline, and sends each as
    // its own chunk.
    standIn.on("POST", "/api/events", Reply::events({R"({"d":"a"})", "[DONE]"}));
    Reply json; // a type that httplib would otherwise compress for a client that accepts gzip
    json.chunks = {"[1,", "2]"};
    standIn.on("GET", "/api/list", json);

    const auto got = receive(standIn.port(), "POST", "/api/ask", "{}");
    ASSERT_TRUE(got.ok);
    // Five chunks were registered and four arrive. An empty chunk must not go out, because in HTTP
    // chunked encoding a zero-length chunk marks the end of the body.
    EXPECT_EQ(got.pieces,
              (std::vector<std::string>{"data: {\"d\":\"caf", "\xC3", "\xA9\"}\nda", "ta: [DONE]\n"}));
    EXPECT_EQ(httplib::detail::get_header_value(got.headers, "Content-Type", 0, ""),
              std::string("text/event-stream"));

    const auto events = receive(standIn.port(), "POST", "/api/events", "{}");
    EXPECT_EQ(events.pieces, (std::vector<std::string>{"data: {\"d\":\"a\"}\n", "data: [DONE]\n"}));
    const auto list = receive(standIn.port(), "GET", "/api/list", "", {{"Accept-Encoding", "gzip, deflate"}});
    EXPECT_EQ(list.pieces, (std::vector<std::string>{"[1,", "2]"}));
    // Compression would merge or reshape the chunks, so the reply must stay plain even though the
    // client offers gzip.
    EXPECT_EQ(httplib::detail::get_header_value(list.headers, "Content-Encoding", 0, ""), std::string());

    // A Qt client gets the same bytes, in more than one read.
    QNetworkAccessManager manager;
    const auto qt = fetch(manager, "POST", standIn.origin() + "/api/ask", "{}");
    EXPECT_EQ(qt.error, QNetworkReply::NoError);
    EXPECT_EQ(qt.body, QByteArray("data: {\"d\":\"caf\xC3\xA9\"}\ndata: [DONE]\n"));
    EXPECT_GT(qt.reads, 1);
    EXPECT_EQ(qt.contentType, "text/event-stream");
}

TEST(StandIn, CutConnectionIsATransportFailure) {
    StandIn standIn;
    auto plain = Reply::json(200, R"({"partial":)");
    plain.cut = true;
    standIn.on("GET", "/api/cut", plain);
    // With no body at all, the client still has to see a failure rather than a valid empty reply.
    auto empty = Reply::json(200, "");
    empty.cut = true;
    standIn.on("GET", "/api/cut-empty", empty);
    auto stream = Reply::events({R"({"d":"one"})", R"({"d":"two"})"}, 20);
    stream.cut = true;
    standIn.on("POST", "/api/ask", stream);

    QNetworkAccessManager manager;
    for (const auto* path : {"/api/cut", "/api/cut-empty"}) {
        SCOPED_TRACE(path);
        const auto qt = fetch(manager, "GET", standIn.origin() + path);
        EXPECT_NE(qt.error, QNetworkReply::NoError);
        EXPECT_NE(qt.error, QNetworkReply::TimeoutError); // it failed, rather than hanging
        EXPECT_FALSE(receive(standIn.port(), "GET", path).ok);
    }

    // The streamed events arrive, then the failure instead of a proper end.
    const auto qt = fetch(manager, "POST", standIn.origin() + "/api/ask", "{}");
    // Data received before the cut stays readable, so a client can show partial output and still
    // learn that the stream broke.
    EXPECT_EQ(qt.body, QByteArray("data: {\"d\":\"one\"}\ndata: {\"d\":\"two\"}\n"));
    EXPECT_NE(qt.error, QNetworkReply::NoError);
    EXPECT_NE(qt.error, QNetworkReply::TimeoutError);
    const auto raw = receive(standIn.port(), "POST", "/api/ask", "{}");
    EXPECT_FALSE(raw.ok);
    EXPECT_EQ(raw.pieces.size(), 2u);
}

TEST(StandIn, StopsPromptlyWhileRepliesAreUnderWay) {
    auto slow = Reply::json(200, "{}");
    // Both replies wait 20 seconds, one before answering and the other between events, so a
    // destructor that sat out the delay would miss the 1500 ms limit by far.
    slow.delayMs = 20000;
    auto trickle = Reply::events({"1", "2", "3"}, 20000);

    for (const auto& reply : {slow, trickle}) {
        auto standIn = std::make_unique<StandIn>();
        standIn->on("GET", "/api/slow", reply);
        // Copied out first, so the client thread never touches the StandIn that is destroyed while
        // it runs.
        const int port = standIn->port();
        std::thread client([port] { receive(port, "GET", "/api/slow"); });
        ASSERT_TRUE(standIn->waitForRequests(1, 5000));
        // The request is logged by now; the short sleep lets the reply get into its delay before
        // the server goes away.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

        QElapsedTimer clock;
        clock.start();
        standIn.reset();
        EXPECT_LT(clock.elapsed(), 1500);
        // Joining works only because the shutdown also ends the client's pending request; its
        // result is ignored.
        client.join();
    }
}

TEST(StandIn, WaitsForRequestsThatTheEventLoopSends) {
    StandIn standIn;
    QNetworkAccessManager manager;
    // Not sent until this thread's event loop runs: waitForRequests must keep it running.
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(standIn.origin() + "/api/me")));
    EXPECT_TRUE(standIn.waitForRequests(1, 5000));
    EXPECT_EQ(standIn.count("GET", "/api/me"), 1);

    QElapsedTimer clock;
    clock.start();
    // Only one request was sent, so a wait for two has to use up its full 200 ms and return false.
    EXPECT_FALSE(standIn.waitForRequests(2, 200));
    EXPECT_GE(clock.elapsed(), 200);
    // Keeps the event loop turning until the reply has finished, so that it is not deleted in
    // mid-transfer.
    nolvar::test::spinUntil([&] { return reply->isFinished(); });
    delete reply;
}

TEST(StandIn, TakesConcurrentRequestsFromManyThreads) {
    StandIn standIn;
    // Atomic because the handler can run on several server threads at once.
    std::atomic<int> calls = 0;
    standIn.on("POST", "/api/analytics", [&](const Recorded&) {
        ++calls;
        auto reply = Reply::json(200, R"({"ok":true})");
        // The delay holds requests open long enough for them to overlap.
        reply.delayMs = 20;
        return reply;
    });

    std::vector<std::thread> clients;
    std::atomic<int> ok = 0;
    // 8 threads times 5 requests make 40; t * 5 + i numbers the bodies 0 to 39 without repeats.
    for (int t = 0; t < 8; ++t) {
        clients.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                const auto got = receive(standIn.port(), "POST", "/api/analytics",
                                         "{\"n\":" + std::to_string(t * 5 + i) + "}");
                if (got.ok && got.status == 200)
                    ++ok;
            }
        });
    }
    // Registrations and reads may happen while requests are served.
    standIn.on("GET", "/api/other", Reply::json(200, "{}"));
    // Nobody requests /api/other, so the 40 logged entries are all analytics calls.
    EXPECT_TRUE(standIn.waitForRequests(40, 10000));
    for (auto& client : clients)
        client.join();
    // Read after the joins, since a request is logged before its client has counted the answer.
    EXPECT_EQ(ok, 40);
    EXPECT_EQ(calls, 40);
    EXPECT_EQ(standIn.count("POST", "/api/analytics"), 40);
}

} // namespace
