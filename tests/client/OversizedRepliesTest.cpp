// Replies of hostile sizes: what the client reads whole stops at its bound and fails plainly, an event line
// past its bound ends the stream, and records keep no more than they can show. The loop keeps turning
// meanwhile and memory stays near what is kept.
#include "client/Card.h"
#include "client/EventStream.h"
#include "client/Message.h"
#include "client/RequestRecipe.h"
#include "support/ServiceFixture.h"
#include "support/StallMeter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace nolvar;
using namespace nolvar::test;
using standin::Reply;

namespace {

class OversizedReplies : public ServiceFixture {};

// The peak resident size of this process so far, in megabytes.
qint64 peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) / 1024;
}

// A list of `bytes` made of many small items, the shape that costs most once parsed.
std::string manySmallItems(std::size_t bytes) {
    std::string body = R"({"chats":[)";
    body.reserve(bytes + 64);
    for (int i = 0; body.size() < bytes; ++i) {
        if (i)
            body += ',';
        body += R"({"id":"c)" + std::to_string(i) + R"(","t":1})";
    }
    body += "]}";
    return body;
}

} // namespace

TEST_F(OversizedReplies, AReplyPastItsBoundFailsPlainlyAndIsNotHeld) {
    struct Case {
        const char* name;
        Reply reply;
    };
    std::vector<Case> cases;
    cases.push_back({"24 MB list of small items", Reply::json(200, manySmallItems(24u << 20))});
    // No length announced, sent a megabyte at a time: only reading it finds the size.
    Reply endless;
    endless.chunks.assign(24, std::string(1u << 20, ' '));
    cases.push_back({"stream of unannounced length", std::move(endless)});
    cases.push_back(
        {"24 MB error body", Reply::json(500, "{\"error\":\"" + std::string(24u << 20, 'x') + "\"}")});

    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/api/chats", std::move(c.reply));
        const qint64 before = peakMegabytes();
        StallMeter meter;
        std::optional<Result<JSON>> outcome;
        auto reader = [](std::optional<Result<JSON>>* out) -> QCoro::Task<> {
            auto call = API().get(QStringLiteral("/api/chats"));
            *out = co_await std::move(call);
        };
        auto task = reader(&outcome);
        ASSERT_TRUE(meter.spinUntil([&] { return outcome.has_value(); }, 60000));
        ASSERT_FALSE(outcome->ok());
        EXPECT_EQ(outcome->error().description(), recipe::tooLargeSentence());
        EXPECT_LT(meter.longestMs, 1000);
        // The bound is 16 MB; read whole, 24 MB of small items cost the better part of a gigabyte.
        EXPECT_LT(peakMegabytes() - before, 200) << "grew from " << before << " MB";
    }

    // The client goes on answering normally.
    service.on("GET", "/api/chats", Reply::json(200, R"({"chats":[{"id":"a"}]})"));
    auto after = await(API().get(QStringLiteral("/api/chats")));
    ASSERT_TRUE(after && after->ok());
    EXPECT_EQ((**after)["chats"].arrayValue().size(), 1u);
}

TEST_F(OversizedReplies, BoundsFollowTheKindOfReply) {
    // 17 MB: too much for a list, a fair size for a page or a download.
    const std::string body = "{\"text\":\"" + std::string(17u << 20, 'a') + "\"}";
    service.on("GET", "/api/brain/e1", Reply::json(200, body));
    auto list = await(API().get(QStringLiteral("/api/brain/e1")));
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->ok());
    auto page = await(recipe::getPage(API(), QStringLiteral("/api/brain/e1")));
    ASSERT_TRUE(page && page->ok());
    EXPECT_EQ((**page)["text"].stringValue().size(), 17 << 20);
    auto file = await(API().download(QStringLiteral("/api/brain/e1")));
    ASSERT_TRUE(file && file->ok());
    EXPECT_EQ((*file)->bytes.size(), qsizetype(body.size()));
}

TEST_F(OversizedReplies, AnEventLinePastItsBoundEndsTheStreamAsAFailure) {
    Reply r;
    r.contentType = "text/event-stream";
    r.chunks = {"data: {\"d\":\"Hello\"}\n", "data: {\"d\":\"" + std::string(4u << 20, 'a'), "\"}\n",
                "data: {\"d\":\"never\"}\n"};
    service.on("POST", "/api/ask", r);
    const qint64 before = peakMegabytes();
    std::unique_ptr<EventStream> stream = API().stream(QStringLiteral("/api/ask"), JSON::object({}));
    std::vector<JSON> events;
    bool ended = false;
    auto reader = [](EventStream* s, std::vector<JSON>* out, bool* done) -> QCoro::Task<> {
        for (;;) {
            auto next = s->next();
            std::optional<JSON> event = co_await std::move(next);
            if (!event)
                break;
            out->push_back(*event);
        }
        *done = true;
    };
    auto task = reader(stream.get(), &events, &ended);
    StallMeter meter;
    ASSERT_TRUE(meter.spinUntil([&] { return ended; }, 30000));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["d"].text(), QStringLiteral("Hello"));
    ASSERT_TRUE(stream->error());
    EXPECT_EQ(stream->error()->description(), recipe::tooLargeSentence());
    EXPECT_LT(meter.longestMs, 1000);
    EXPECT_LT(peakMegabytes() - before, 120);
}

TEST(OversizedRecords, CardsAndMessagesKeepWhatTheyCanShow) {
    // Shared texts: the record's reading, not the fixture, is what is measured.
    const QString label(100000, u'L');
    const QString value(100000, u'v');
    JSONArray fields;
    for (int i = 0; i < 10000; ++i)
        fields.push_back(
            JSON::object({{"key", "k" + QString::number(i)}, {"label", label}, {"value", value}}));
    JSONArray choices;
    for (int i = 0; i < 100000; ++i)
        choices.push_back(JSON(QStringLiteral("Reply ") + QString::number(i)));
    // A title cut inside a surrogate pair keeps no half of it.
    const QString title = QString(999, u't') + QString::fromUtf8("😀") + QString(1000000, u't');
    const JSON card = JSON::object({{"id", "c1"},
                                    {"title", title},
                                    {"fields", JSON(fields)},
                                    {"warnings", JSON(JSONArray(1000, JSON("w")))}});
    const Message message = Message::from(
        JSON::object({{"role", "m"}, {"text", "ok"}, {"card", card}, {"choices", JSON(choices)}}), 0);

    ASSERT_TRUE(message.card);
    EXPECT_LE(message.card->title.size(), 1000);
    EXPECT_FALSE(message.card->title.back().isHighSurrogate());
    EXPECT_LE(message.card->fields.size(), 1000);
    EXPECT_EQ(message.card->fields.first().key, QStringLiteral("k0"));
    EXPECT_LE(message.card->fields.first().label.size(), 1000);
    // A value goes back on Confirm, so it is kept whole: it shares the reply's text, bounded by the reply.
    EXPECT_EQ(message.card->fields.first().value, value);
    EXPECT_LE(message.card->warnings.size(), 100);
    EXPECT_LE(message.choices.size(), 100);
    EXPECT_EQ(message.choices.first(), QStringLiteral("Reply 0"));
}
