#include "client/EventStream.h"
#include "client/EventLineReader.h"
#include "client/Notices.h"
#include "support/ServiceFixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace nolvar;
using namespace nolvar::test;
using standin::Reply;

namespace {

class EventStreamTest : public ServiceFixture {};

// What a reader got before the stream ended. Events and an error can both be present, since a
// failure does not take back what was already delivered.
struct Read {
    std::vector<JSON> events;
    std::optional<APIError> error;
};

// Reads the whole stream, or stops after `limit` events.
Read readAll(std::unique_ptr<EventStream> stream, size_t limit = 1000) {
    // Stream and limit are passed as parameters and not captured: a coroutine keeps its parameters
    // in its own frame, while captures live in the lambda object and could be gone when it
    // resumes.
    auto reader = [](std::unique_ptr<EventStream> s, size_t max) -> QCoro::Task<Read> {
        Read out;
        while (out.events.size() < max) {
            std::optional<JSON> event = co_await s->next();
            // An empty optional is the end of the stream. An event whose JSON is null is still an
            // event, so only the optional may be tested here.
            if (!event)
                break;
            out.events.push_back(*event);
        }
        out.error = s->error();
        co_return out;
    };
    // No result means the reader did not finish within the wait. That is recorded as a failure,
    // and an empty Read lets the test go on.
    auto r = await(reader(std::move(stream), limit));
    if (!r)
        ADD_FAILURE() << "stream did not end";
    return r.value_or(Read{});
}

// Sends the bytes exactly as cut by the caller, so a test can place a break inside a character or
// a line end. The delay, in milliseconds, keeps chunks apart in time.
Reply chunked(std::vector<std::string> chunks, int delay = 0) {
    Reply r;
    r.contentType = "text/event-stream";
    r.chunks = std::move(chunks);
    r.chunkDelayMs = delay;
    return r;
}

} // namespace

// Only lines that start with lower-case "data:" count: "DATA:", the comment, the "event:" line and
// the one starting with a tab give nothing. LF, CR and both together each end a line, and blanks
// around the value are ignored.
TEST(EventLineReader, SplitsLinesAcrossChunksAndLineEnds) {
    // Every way of cutting the body into two chunks gives the same events.
    const QByteArray body = "data: {\"d\":\"a\"}\r\ndata:{\"d\":\"\xC3\xA9\"}\rDATA: {}\n: comment\n\n"
                            "event: x\ndata: not json\r\n\tdata: 1\ndata: \t[1,2] \t\ndata: 3";
    // The range includes both ends, where one chunk is empty, and so also every cut between CR and
    // LF and between the two bytes of the accented letter.
    for (qsizetype cut = 0; cut <= body.size(); ++cut) {
        EventLineReader reader;
        std::vector<JSON> out;
        reader.feed(body.left(cut), out);
        reader.feed(body.mid(cut), out);
        reader.finish(out);
        ASSERT_EQ(out.size(), 5u) << cut;
        EXPECT_EQ(out[0], JSON::object({{"d", "a"}}));
        EXPECT_EQ(out[1], JSON::object({{"d", QString::fromUtf8("é")}}));
        // A data line that is not JSON gives a null event instead of being dropped.
        EXPECT_TRUE(out[2].isNull());
        EXPECT_EQ(out[3], JSON::array({1, 2}));
        EXPECT_EQ(out[4], JSON(3)); // the last line has no line end
    }
}

// The done mark stops everything after it: the rest of the same chunk, later chunks and the final
// flush.
TEST(EventLineReader, DoneEndsTheRead) {
    EventLineReader reader;
    std::vector<JSON> out;
    reader.feed(QByteArray("data: 1\ndata: [DONE]\ndata: 2\n"), out);
    reader.feed(QByteArray("data: 3\n"), out);
    reader.finish(out);
    EXPECT_TRUE(reader.done());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], JSON(1));
}

// The cuts fall between the two bytes of an accented letter and between CR and LF. Decoding each
// chunk on its own would spoil "été".
TEST_F(EventStreamTest, RequestRecipeAndEventsInOrder) {
    store->items.insert(TokenStore::deviceTokenKey, "tok");
    service.on("POST", "/api/ask",
               chunked({"data: {\"d\":\"Hel\"}\n", "data:{\"d\":\"lo \xC3", "\xA9t\xC3\xA9\"}\r",
                        "\ndata: not json\n", "DATA: {}\n", "data: [DONE]\n", "data: {\"d\":\"never\"}\n"},
                       5));
    Read r = readAll(API().stream("/api/ask", JSON::object({{"q", "hi"}})));
    EXPECT_FALSE(r.error);
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[0]["d"].text(), "Hel");
    EXPECT_EQ(r.events[1]["d"].text(), QString::fromUtf8("lo été"));
    EXPECT_TRUE(r.events[2].isNull());

    auto req = service.last("POST", "/api/ask");
    ASSERT_TRUE(req);
    EXPECT_EQ(req->header("accept"), "text/event-stream");
    EXPECT_EQ(req->headers.count("accept"), 1u);
    EXPECT_EQ(req->header("authorization"), "Bearer tok");
    EXPECT_EQ(req->header("content-type"), "application/json");
    EXPECT_TRUE(req->header("x-time-zone"));
    EXPECT_FALSE(req->header("x-nolvar-space"));
    EXPECT_EQ(req->body, R"({"q":"hi"})");
}

// The done mark is optional: a body that simply ends is a normal end, without an error.
TEST_F(EventStreamTest, BodyEndingWithoutDoneEndsNormally) {
    service.on("POST", "/api/ask", Reply::events({"{\"d\":\"a\"}", "{\"d\":\"b\"}"}));
    Read r = readAll(API().stream("/api/ask", JSON::object({})));
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.events.size(), 2u);
}

TEST_F(EventStreamTest, ABodyThatCameAtOnceIsReadWholeAndInOrderASliceAtATime) {
    // Far more than one slice, in one chunk that has usually all arrived (and the reply finished) before
    // the first slice is read: every event comes, in order, and the end comes after the last.
    std::string body;
    const int count = 30000;
    for (int i = 0; i < count; ++i)
        body += "data: " + std::to_string(i) + "\n";
    service.on("POST", "/api/ask", chunked({body}));
    // The limit is one more than the events, so the reader asks once more and meets the real end
    // instead of stopping by its own count.
    Read r = readAll(API().stream("/api/ask", JSON::object({})), count + 1);
    EXPECT_FALSE(r.error);
    ASSERT_EQ(r.events.size(), size_t(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(r.events[size_t(i)].number(), i) << i;
}

// When the service sends an error text, that text is the message and no client_error is queued. A
// 502 with an empty body gets the general text and queues exactly one.
TEST_F(EventStreamTest, ErrorStatusEndsWithTheServicesText) {
    Track::setConsent("yes");
    service.on("POST", "/api/ask", Reply::json(402, R"({"error":"You've used today's answers."})"));
    Read r = readAll(API().stream("/api/ask", JSON::object({})));
    EXPECT_TRUE(r.events.empty());
    ASSERT_TRUE(r.error);
    EXPECT_EQ(*r.error, APIError::message("You've used today's answers.", 402));
    settle();
    EXPECT_TRUE(queued("client_error").empty());

    service.on("POST", "/api/ask", Reply::json(502, ""));
    r = readAll(API().stream("/api/ask", JSON::object({})));
    EXPECT_EQ(*r.error, APIError::message("Something went wrong. Try again.", 502));
    settle();
    EXPECT_EQ(queued("client_error").size(), 1u);
}

// A 401 for the token still in use removes that token, posts one notice and ends the stream with
// the signed-out error.
TEST_F(EventStreamTest, UnauthorisedSignsOut) {
    QSignalSpy notices(&Notices::shared(), &Notices::posted);
    store->items.insert(TokenStore::deviceTokenKey, "tok");
    service.on("POST", "/api/ask", Reply::json(401, "{}"));
    Read r = readAll(API().stream("/api/ask", JSON::object({})));
    EXPECT_EQ(*r.error, APIError::signedOut());
    EXPECT_FALSE(store->items.contains(TokenStore::deviceTokenKey));
    settle();
    EXPECT_EQ(notices.count(), 1);
}

// A stream an earlier account asked for, refused after another account signed in, signs nobody out.
TEST_F(EventStreamTest, UnauthorisedForAnEarlierTokenSignsNobodyOut) {
    QSignalSpy notices(&Notices::shared(), &Notices::posted);
    std::atomic<bool> answer = false;
    // Holds the reply back until the test has changed the token. The flag is atomic because this
    // handler waits while the test thread goes on, and the wait is bounded so that a failed test
    // cannot hang it.
    service.on("POST", "/api/ask", [&answer](const standin::Recorded&) {
        for (int waited = 0; !answer && waited < patientMs; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Reply::json(401, "{}");
    });
    store->items.insert(TokenStore::deviceTokenKey, "tok-a");
    auto stream = API().stream("/api/ask", JSON::object({}));
    // The request must have arrived before the token changes, or it might carry the second token
    // and the test would check the ordinary sign-out.
    ASSERT_TRUE(spinUntil([&] { return service.count("POST", "/api/ask") == 1; }));
    store->items.insert(TokenStore::deviceTokenKey, "tok-b");
    answer = true;
    Read r = readAll(std::move(stream));
    ASSERT_TRUE(r.error);
    // The status is still 401, but the reader gets the general text and not the signed-out error,
    // and the new token stays.
    EXPECT_EQ(r.error->description().toStdString(), "Something went wrong. Try again.");
    EXPECT_EQ(r.error->status(), 401);
    EXPECT_EQ(store->items.value(TokenStore::deviceTokenKey).toStdString(), "tok-b");
    settle();
    EXPECT_EQ(notices.count(), 0);
}

TEST_F(EventStreamTest, ConnectionLostMidStreamKeepsDeliveredEvents) {
    // The cut comes a moment after the last chunk: when the close arrives in the same read as the data,
    // Qt's HTTP client may take the body as complete.
    Reply reply = chunked({"data: 1\n", "data: 2\n"}, 30);
    reply.cut = true;
    service.on("POST", "/api/ask", reply);
    Read r = readAll(API().stream("/api/ask", JSON::object({})));
    ASSERT_EQ(r.events.size(), 2u);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(*r.error, APIError::offline());
}

// The full body would take about two seconds, 50 chunks at 40 ms each. An answer within 500 ms
// after the cancel therefore shows that next() did not wait for the rest.
TEST_F(EventStreamTest, ConsumerStoppingEarlyCancelsTheLoad) {
    Track::setConsent("yes");
    std::vector<std::string> chunks;
    for (int i = 0; i < 50; ++i)
        chunks.push_back("data: " + std::to_string(i) + "\n");
    service.on("POST", "/api/ask", chunked(chunks, 40));
    auto stream = API().stream("/api/ask", JSON::object({}));
    EventStream* raw = stream.get();
    auto first = await(raw->next());
    // Two layers: the outer optional says that the wait got an answer, the inner one that the
    // answer was an event.
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(**first, JSON(0));
    QElapsedTimer elapsed;
    elapsed.start();
    stream->cancel();
    auto after = await(raw->next());
    ASSERT_TRUE(after);
    // Answered, but with the end of the stream; a cancel is not reported as an error either.
    EXPECT_FALSE(*after);
    EXPECT_FALSE(raw->error());
    EXPECT_LT(elapsed.elapsed(), 500);
    stream.reset();
    settle();
    EXPECT_TRUE(queued("client_error").empty());
}

TEST_F(EventStreamTest, ReaderWaitingWhenTheStreamIsDestroyedResumesSafely) {
    service.on("POST", "/api/ask", chunked({"data: 1\n", "data: 2\n"}, 2000));
    auto stream = API().stream("/api/ask", JSON::object({}));
    // The outer optional is set once the second next() has returned; the inner one then tells
    // whether it brought an event.
    std::optional<std::optional<JSON>> got;
    bool first = false;
    // QCoro starts a coroutine at once, so this runs up to its first wait without being awaited.
    // After the stream is gone it touches only the two result variables, which outlive it in the
    // test.
    auto reader = [](EventStream* s, bool* first, std::optional<std::optional<JSON>>* out) -> QCoro::Task<> {
        co_await s->next();
        *first = true;
        *out = co_await s->next(); // still waiting when the stream goes away
    }(stream.get(), &first, &got);
    ASSERT_TRUE(spinUntil([&] { return first; }, 3000));
    // The second chunk is two seconds away, so the reader is suspended inside next() at this
    // moment. Destroying the stream has to wake it with an end, or it would never resume.
    stream.reset();
    ASSERT_TRUE(spinUntil([&] { return got.has_value(); }, 3000));
    EXPECT_FALSE(*got);
}

// Deleting the owner while the reply is under way must end the stream without an error, even
// though the stream object itself lives on.
TEST_F(EventStreamTest, OwnerDestroyedEndsTheStreamQuietly) {
    service.on("POST", "/api/ask", chunked({"data: 1\n", "data: 2\n"}, 3000));
    auto* owner = new QObject;
    auto stream = API(owner).stream("/api/ask", JSON::object({}));
    ASSERT_TRUE(service.waitForRequests(1, 5000));
    delete owner;
    Read r = readAll(std::move(stream));
    EXPECT_FALSE(r.error);
    // The first chunk may or may not have been read before the owner went; the second, three
    // seconds later, must not appear.
    EXPECT_LE(r.events.size(), 1u);
}
