// Rating, sharing a rating and keeping an answer, and deciding on an action card: the bodies posted, the
// flags and card states, and the replies that come back after the thread changed.
#include "ask/model/Conversation.h"
#include "session/Toasts.h"
#include "session/Writes.h"

#include "support/HeldReply.h"
#include "support/ServiceFixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

using namespace nolvar;
using namespace nolvar::test;
using standin::Recorded;
using standin::Reply;

namespace {

JSON feedbackBody(const Recorded& request) {
    return JSON::parse(QByteArray::fromStdString(request.body));
}

JSON feedbackMsg(const char* role, const char* text) {
    return JSON::object({{"role", role}, {"text", text}});
}

class FeedbackTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        conversation.useWrites(writes);
        store->items.insert(TokenStore::deviceTokenKey, QStringLiteral("tok"));
        // These replies serve a test that sets none of its own; registering the same route again,
        // as the refusals below do, takes over from then on.
        service.on("POST", "/api/ask/rate", Reply::json(200, R"({"ok":true})"));
        service.on("POST", "/api/ask/keep", Reply::json(200, R"({"ok":true})"));
    }

    // A failed ASSERT in here ends this helper and not the calling test, which then runs on with
    // whatever thread is there.
    void load(const QString& id, const JSON& msgs) {
        service.on("GET", "/api/chats/:id",
                   Reply::json(200, JSON::object({{"chat", JSON::object({{"id", id}, {"msgs", msgs}})}})
                                        .encoded()
                                        .toStdString()));
        ASSERT_EQ(await(conversation.open(id)), std::optional(Conversation::Opened::loaded));
    }

    // Builds the list from the log at each call, in log order, so back() is the latest post. The
    // path is compared as plain text: a pattern such as "/api/undo/:id" would find nothing.
    std::vector<JSON> posted(const std::string& path) {
        std::vector<JSON> out;
        for (const Recorded& r : service.requests())
            if (r.method == "POST" && r.path == path)
                out.push_back(feedbackBody(r));
        return out;
    }

    // Declaration order matters: writes is built on toasts, and destruction runs in reverse, so
    // the conversation goes before the writes it uses.
    Toasts toasts;
    Writes writes{toasts};
    Conversation conversation;
};

JSON cardMessage(const char* state, const char* id = "k1") {
    JSON message = feedbackMsg("m", "");
    message.set(
        "card",
        JSON::object({{"id", id},
                      {"verb", "create_task"},
                      {"state", state},
                      {"fields", JSON::array({JSON::object({{"key", "title"}, {"value", "Call Ana"}})})}}));
    return message;
}

// Confirming a card and asking the next question before the reply: the decision lands on the card's
// message whether it comes before or after the next answer ends, is sent once, and offers its undo.
TEST_F(FeedbackTest, ACardDecisionLandsOnItsMessageWhateverWasAskedMeanwhile) {
    for (const bool decisionFirst : {true, false}) {
        SCOPED_TRACE(decisionFirst ? "the decision lands while the next answer streams"
                                   : "the decision lands after the next answer ended");
        // The second pass needs a new id, because a card once decided is not sent again, as
        // checked further down.
        const QString id = decisionFirst ? QStringLiteral("k1") : QStringLiteral("k2");
        service.clearLog();
        load(QStringLiteral("c1"),
             JSON::array({feedbackMsg("u", "add it"), cardMessage("open", id.toUtf8().constData())}));
        // Both replies are held until release(), so the test and not timing picks which lands
        // first.
        HeldReply decision(Reply::json(200, R"({"text":"Task added","undo_id":"u1"})"));
        HeldReply answer(Reply::events({R"({"done":1,"text":"Sure."})"}));
        service.on("POST", "/api/ask/card", decision.handler());
        service.on("POST", "/api/ask", answer.handler());
        CardDecisions& cards = conversation.cardDecisions();
        cards.decide(id, "c1", "confirm", {{"title", "Call Ana"}});
        EXPECT_EQ(cards.busy(id), "confirm");
        conversation.send(QStringLiteral("and the next one?"));
        ASSERT_TRUE(service.waitForRequests(2, 10000));
        // Pressed again from a card made anew while the first runs: nothing more is sent.
        cards.decide(id, "c1", "confirm", {{"title", "Call Ana"}});
        cards.decide(id, "c1", "cancel", {});
        (decisionFirst ? decision : answer).release();
        // The other reply is still held, so the wait is for the released side alone; waiting for
        // both here would run out the time.
        if (decisionFirst)
            ASSERT_TRUE(spinUntil([&] { return cards.busy(id).isEmpty(); }));
        else
            ASSERT_TRUE(spinUntil([&] { return !conversation.busy(); }));
        (decisionFirst ? answer : decision).release();
        ASSERT_TRUE(spinUntil([&] { return !conversation.busy() && cards.busy(id).isEmpty(); }));

        // The thread is now question, card, question, answer. With the card at 1 and no longer
        // last, a decision written to the last message would fail the checks below.
        ASSERT_EQ(conversation.messages().size(), 4);
        const Card& card = *conversation.messages()[1].card;
        EXPECT_EQ(card.state, "done");
        EXPECT_EQ(card.receipt, "Task added");
        EXPECT_EQ(card.undoId, "u1");
        EXPECT_EQ(conversation.messages()[3].text, "Sure.");
        // Decided once: a card made again from a stale copy cannot send it twice.
        cards.decide(id, "c1", "confirm", {});
        EXPECT_EQ(cards.busy(id), "");
        ASSERT_EQ(service.count("POST", "/api/ask/card"), 1);
        const JSON sent = feedbackBody(*service.last("POST", "/api/ask/card"));
        EXPECT_EQ(sent["action"], JSON("confirm"));
        EXPECT_EQ(sent["chat"], JSON("c1"));
        EXPECT_EQ(sent["payload"]["title"], JSON("Call Ana"));

        // The reply is an empty object, so the "undone" state and the "Undone" receipt are set on
        // this side and not read from it.
        service.on("POST", "/api/undo/:id", Reply::json(200, "{}"));
        cards.undo(id, "c1", card.undoId);
        EXPECT_EQ(cards.busy(id), "undo");
        ASSERT_TRUE(spinUntil([&] { return conversation.messages()[1].card->state == "undone"; }));
        EXPECT_EQ(conversation.messages()[1].card->receipt, "Undone");
        EXPECT_EQ(conversation.messages()[1].card->undoId, "");
        EXPECT_EQ(feedbackBody(*service.last("POST", "/api/undo/:id"))["chat"], JSON("c1"));
        conversation.reset();
    }
}

// The service refuses a decision: a failure leaves the card open for another try, which makes one record;
// a card it no longer holds (409) settles as cancelled. Each says why as a toast.
TEST_F(FeedbackTest, ARefusedCardDecisionShowsWhatTheServiceHolds) {
    load(QStringLiteral("c1"), JSON::array({feedbackMsg("u", "add it"), cardMessage("open")}));
    CardDecisions& cards = conversation.cardDecisions();
    service.on("POST", "/api/ask/card", Reply::json(500, R"({"error":"Try again later."})"));
    cards.decide("k1", "c1", "confirm", {});
    ASSERT_TRUE(spinUntil([&] { return cards.busy("k1").isEmpty(); }));
    EXPECT_EQ(conversation.messages()[1].card->state, "open");
    ASSERT_FALSE(toasts.items().isEmpty());
    EXPECT_EQ(toasts.items().last().text, "The action wasn't done. Try again later.");

    service.on("POST", "/api/ask/card", Reply::json(200, R"({"text":"Task added"})"));
    cards.decide("k1", "c1", "confirm", {});
    ASSERT_TRUE(spinUntil([&] { return conversation.messages()[1].card->state == "done"; }));
    EXPECT_EQ(service.count("POST", "/api/ask/card"), 2);
    EXPECT_EQ(conversation.messages()[1].card->undoId, "");

    // This card needs its own id: "k1" is done by now, and deciding it again would send nothing.
    load(QStringLiteral("c2"), JSON::array({feedbackMsg("u", "add it"), cardMessage("open", "k2")}));
    service.on("POST", "/api/ask/card", Reply::json(409, R"({"error":"Already done."})"));
    cards.decide("k2", "c2", "confirm", {});
    ASSERT_TRUE(spinUntil([&] { return conversation.messages()[1].card->state == "off"; }));
    EXPECT_EQ(toasts.items().last().text, "The action wasn't done. Already done.");
    EXPECT_TRUE(cards.busy("k2").isEmpty());
}

// Pressing the rating already shown clears it to 0 and pressing the other replaces it. rate
// returns whether to offer sharing, which a cleared rating and a chat without an id do not get.
TEST_F(FeedbackTest, RatingTogglesAndPostsTheExchange) {
    load(QStringLiteral("c1"),
         JSON::array({feedbackMsg("u", "q0"), feedbackMsg("m", "a1"), feedbackMsg("m", "a2")}));
    struct Press {
        qint64 index;
        qint64 rating;
        qint64 shown;
        bool offerShare;
    };
    // From no rating, the presses 1, 1, 1, -1 show 1, 0, 1, -1: the second repeats what is shown
    // and clears it, and the fourth replaces 1 without passing 0.
    const std::vector<Press> presses = {
        {1, 1, 1, true}, {1, 1, 0, false}, {1, 1, 1, true}, {1, -1, -1, true}};
    for (const Press& p : presses) {
        EXPECT_EQ(conversation.rate(p.index, p.rating), p.offerShare);
        EXPECT_EQ(conversation.messages()[p.index].rating, p.shown);
        // p is a reference into presses, so the pointer difference is its index: the third press
        // waits for 2 + 1 = 3 posts. Without the wait, presses made while a post runs would merge
        // and the counts would not add up.
        ASSERT_TRUE(
            spinUntil([&] { return posted("/api/ask/rate").size() == size_t(&p - presses.data() + 1); }));
        const JSON body = posted("/api/ask/rate").back();
        // The rating sent is the one now shown: the second press is called with 1 and posts 0.
        EXPECT_EQ(body, JSON::object({{"chat", "c1"},
                                      {"index", 1},
                                      {"rating", JSON(p.shown)},
                                      {"question", "q0"},
                                      {"answer", "a1"}}));
    }
    EXPECT_FALSE(conversation.rate(9, 1));
    EXPECT_FALSE(conversation.rate(-1, 1));
    // A condition that stays false runs the event loop for the full 200 ms, which gives a stray
    // post time to arrive before the count.
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(posted("/api/ask/rate").size(), presses.size());

    // A chat without an id offers no sharing; an answer with no question before it sends "".
    conversation.reset();
    service.on(
        "GET", "/api/chats/:id",
        Reply::json(200,
                    JSON::object({{"chat", JSON::object({{"msgs", JSON::array({feedbackMsg("m", "hi")})}})}})
                        .encoded()
                        .toStdString()));
    ASSERT_EQ(await(conversation.open(QStringLiteral("x"))), std::optional(Conversation::Opened::loaded));
    // The same press in a chat with an id returned true above; without one it returns false, yet
    // the rating is still posted.
    EXPECT_FALSE(conversation.rate(0, -1));
    // The log still holds the four earlier posts, so the wait looks for the answer "hi" and not
    // for a first post.
    ASSERT_TRUE(spinUntil([&] { return posted("/api/ask/rate").back()["answer"] == JSON("hi"); }));
    EXPECT_EQ(posted("/api/ask/rate").back()["question"], JSON(""));
    EXPECT_EQ(posted("/api/ask/rate").back()["chat"], JSON(""));
}

TEST_F(FeedbackTest, RatingPostsOfOneAnswerGoOneAtATimeAndTheLastPressWins) {
    // most keeps the highest number of requests open together; the 150 ms sleep holds each open
    // long enough that an overlapping one would raise it to 2.
    std::atomic<int> inFlight = 0, most = 0;
    service.on("POST", "/api/ask/rate", [&](const Recorded&) {
        most = std::max(most.load(), ++inFlight);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        --inFlight;
        return Reply::json(200, "{}");
    });
    load(QStringLiteral("c1"), JSON::array({feedbackMsg("u", "q"), feedbackMsg("m", "a")}));
    // The event loop gets no turn between the presses, so the last three meet the first post still
    // running. None repeats the rating shown before it, so none clears it: it goes 1, -1, 1, -1.
    conversation.rate(1, 1);
    conversation.rate(1, -1);
    conversation.rate(1, 1);
    conversation.rate(1, -1);
    EXPECT_EQ(conversation.messages()[1].rating, -1);
    // Two posts in turn take about 300 ms, so 800 ms leaves room for a third to show up.
    spinUntil([] { return false; }, 800);
    const auto bodies = posted("/api/ask/rate");
    ASSERT_FALSE(bodies.empty());
    EXPECT_EQ(bodies.back()["rating"], JSON(-1));
    EXPECT_EQ(most.load(), 1);
    // The first went out at once; the presses made while it ran collapse into the last one.
    EXPECT_EQ(bodies.size(), 2u);
}

TEST_F(FeedbackTest, ShareAndKeepMarkTheAnswerOnSuccess) {
    load(QStringLiteral("c1"), JSON::array({feedbackMsg("u", "q0"), feedbackMsg("m", "a1")}));
    conversation.rate(1, 1);
    ASSERT_TRUE(spinUntil([&] { return posted("/api/ask/rate").size() == 1; }));
    // The outer optional is filled once the task has ended and the inner one holds the failure, so
    // this value means ended without one.
    EXPECT_EQ(await(conversation.shareRating(1)), std::optional<std::optional<Failure>>(std::in_place));
    EXPECT_TRUE(conversation.messages()[1].shared);
    EXPECT_EQ(toasts.items().last().text, "Thank you");
    EXPECT_EQ(posted("/api/ask/rate").back(),
              JSON::object({{"chat", "c1"}, {"index", 1}, {"rating", 1}, {"share", true}}));
    EXPECT_FALSE(conversation.rate(1, -1)); // already shared

    EXPECT_EQ(await(conversation.keep(1)), std::optional<std::optional<Failure>>(std::in_place));
    EXPECT_TRUE(conversation.messages()[1].kept);
    EXPECT_EQ(toasts.items().last().text, "Kept in the Brain");
    EXPECT_EQ(posted("/api/ask/keep").back(),
              JSON::object({{"chat", "c1"}, {"index", 1}, {"question", "q0"}, {"answer", "a1"}}));

    // Failures leave the flags, come back to the caller and say why where the user is.
    load(QStringLiteral("c2"), JSON::array({feedbackMsg("u", "q0"), feedbackMsg("m", "a1")}));
    service.on("POST", "/api/ask/keep", Reply::json(500, R"({"error":"Brain is full."})"));
    service.on("POST", "/api/ask/rate", Reply::json(403, R"({"error":"No."})"));
    const auto kept = await(conversation.keep(1));
    ASSERT_TRUE(kept && *kept);
    EXPECT_EQ((*kept)->description(), "Brain is full.");
    EXPECT_EQ(toasts.items().last().text, "The answer wasn't kept in the Brain. Brain is full.");
    EXPECT_FALSE(conversation.messages()[1].kept);
    const auto shared = await(conversation.shareRating(1));
    ASSERT_TRUE(shared && *shared);
    EXPECT_EQ(toasts.items().last().text, "The answer wasn't shared. No.");
    EXPECT_FALSE(conversation.messages()[1].shared);
}

// A keep or share is still out when the thread changes, thanks to the 400 ms delay. The caller
// must get its result, but no flag may land on the message that now has its index.
TEST_F(FeedbackTest, AFlagLandsOnlyOnTheAnswerItWasFor) {
    Reply slow = Reply::json(200, R"({"ok":true})");
    slow.delayMs = 400;
    service.on("POST", "/api/ask/keep", slow);
    service.on("POST", "/api/ask/rate", slow);
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
    };
    // Both cases end with two messages and an answer at index 1, and the second repeats even the
    // text "a1". Matching by index or length, or in the second case by text, would flag the wrong
    // answer.
    const std::vector<Case> cases = {
        {"another chat of the same length was opened",
         [&] {
             load(QStringLiteral("other"), JSON::array({feedbackMsg("u", "x"), feedbackMsg("m", "y")}));
         }},
        {"the answer was asked again",
         [&] {
             service.on("POST", "/api/ask", Reply::events({R"({"done":1,"text":"a1"})"}));
             conversation.regenerate(1, QString());
             spinUntil([&] { return !conversation.busy(); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool keep : {true, false}) {
            load(QStringLiteral("c1"), JSON::array({feedbackMsg("u", "q0"), feedbackMsg("m", "a1")}));
            conversation.rate(1, 1);
            std::optional<std::optional<Failure>> result;
            // The lambda captures nothing: a coroutine keeps its parameters in its frame, while
            // captures stay in the lambda object and end with it.
            auto waiter = [](QCoro::Task<std::optional<Failure>> task,
                             std::optional<std::optional<Failure>>* out) -> QCoro::Task<> {
                out->emplace(co_await std::move(task));
            };
            // A QCoro task starts at once, so the keep or share has begun on the old answer before
            // meanwhile changes the thread.
            auto running = waiter(keep ? conversation.keep(1) : conversation.shareRating(1), &result);
            c.meanwhile();
            ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
            ASSERT_EQ(conversation.messages().size(), 2);
            EXPECT_FALSE(conversation.messages()[1].kept);
            EXPECT_FALSE(conversation.messages()[1].shared);
            conversation.reset();
        }
    }
}

} // namespace
