// The keep queue against the stand-in service, under the session's writes.
#include "ask/model/Keeping.h"
#include "session/Toasts.h"
#include "session/Writes.h"

#include "support/ServiceFixture.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using standin::Recorded;
using standin::Reply;

namespace {

class KeepingTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        keeping.useWrites(writes);
        store->items.insert(TokenStore::deviceTokenKey, QStringLiteral("tok"));
        keeping.setOnKept([this] { ++kept; });
    }

    // Relies on keep marking its receipt "busy" before it returns, as the first test checks; if it
    // didn't, this would be true at once, since a list with no busy entry, even an empty one,
    // counts as settled.
    bool settled() {
        return spinUntil([&] {
            for (const auto& r : keeping.receipts())
                if (r.state == "busy")
                    return false;
            return true;
        });
    }

    Toasts toasts;
    Writes writes{toasts};
    Keeping keeping;
    int kept = 0;
    const JSON note = JSON::object({{"kind", "note"}, {"title", "Groceries"}, {"summary", "Milk"}});
};

TEST(KeepReply, OkFlag) {
    // A missing or null "ok", or a reply that isn't an object, counts as ok. Numbers count unless
    // 0, and of the strings "1" and "TRUE" do while "yes" doesn't; an array or an object under
    // "ok" does not.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"[]", true},
        {"{}", true},
        {R"({"ok":true})", true},
        {R"({"ok":false})", false},
        {R"({"ok":2})", true},
        {R"({"ok":0})", false},
        {R"({"ok":"1"})", true},
        {R"({"ok":"TRUE"})", true},
        {R"({"ok":"yes"})", false},
        {R"({"ok":null})", true},
        {R"({"ok":[]})", false},
        {R"({"ok":{}})", false},
        {"\"text\"", true},
    };
    for (const auto& [reply, ok] : cases)
        EXPECT_EQ(Keeping::replyOK(JSON::parse(QByteArray(reply))), ok) << reply;
}

TEST_F(KeepingTest, KeepsRetriesAndMarksByRequestId) {
    // The reply succeeds with "ok" false, to show that the two are apart: the receipt still ends
    // as "done" and the kept callback still runs, and the flag just ends up in ok.
    service.on("POST", "/api/brain",
               Reply::json(200, R"({"ok":false,"memory":{"id":"m1","title":"Groceries"}})"));
    keeping.keep("note", note, 3);
    ASSERT_EQ(keeping.receipts().size(), 1);
    // A copy, so it keeps the "busy" state after the receipt in the queue has moved on to "done".
    const Keeping::Receipt first = keeping.receipts()[0];
    EXPECT_EQ(first.state, "busy");
    EXPECT_EQ(first.at, 3);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(first.id)
                    .hasMatch())
        << first.id.toStdString();
    ASSERT_TRUE(settled());
    const Keeping::Receipt done = keeping.receipts()[0];
    EXPECT_EQ(done.state, "done");
    EXPECT_EQ(done.memoryId, "m1");
    EXPECT_EQ(done.title, "Groceries");
    EXPECT_FALSE(done.ok);
    EXPECT_EQ(kept, 1);
    const auto request = service.last("POST", "/api/brain");
    EXPECT_EQ(JSON::parse(QByteArray::fromStdString(request->body)), note);
    EXPECT_EQ(request->header("authorization"), "Bearer tok");

    // A failure, then a retry with the receipt's id: its place, at and error stay; the body is posted again.
    service.on("POST", "/api/brain", Reply::json(500, R"({"error":"The Brain is busy."})"));
    keeping.keep("seance", JSON::object({{"kind", "seance"}}), 4);
    ASSERT_TRUE(settled());
    Keeping::Receipt failed = keeping.receipts()[1];
    EXPECT_EQ(failed.state, "failed");
    EXPECT_EQ(failed.error, "The Brain is busy.");
    EXPECT_EQ(kept, 1);
    service.on("POST", "/api/brain", Reply::json(200, R"({"memory":{"id":"m2","title":"Standup"}})"));
    // The id is already in the list, so the receipt is reused and the 99 is ignored: at is still 4
    // afterwards.
    keeping.keep("seance", failed.body, 99, failed.id);
    EXPECT_EQ(keeping.receipts()[1].state, "busy");
    ASSERT_TRUE(settled());
    ASSERT_EQ(keeping.receipts().size(), 2);
    const Keeping::Receipt retried = keeping.receipts()[1];
    EXPECT_EQ(retried.id, failed.id);
    EXPECT_EQ(retried.at, 4);
    EXPECT_EQ(retried.state, "done");
    EXPECT_EQ(retried.error, "The Brain is busy.");
    EXPECT_TRUE(retried.ok);
    EXPECT_EQ(kept, 2);

    // A new id appends; a reply without "memory" leaves the entry unnamed.
    service.on("POST", "/api/brain", Reply::json(200, "{}"));
    keeping.keep("note", note, 0, QStringLiteral("mine"));
    ASSERT_TRUE(settled());
    ASSERT_EQ(keeping.receipts().size(), 3);
    EXPECT_EQ(keeping.receipts()[2].id, "mine");
    EXPECT_EQ(keeping.receipts()[2].memoryId, "");
}

// Only the report that appends a receipt names it as arriving: a retry and the marks bring nothing in.
TEST_F(KeepingTest, OnlyTheAppendNamesTheArrivingReceipt) {
    service.on("POST", "/api/brain", Reply::json(200, "{}"));
    QStringList told;
    // The slot runs inside the emit, on this thread, so it reads arriving() while the report is
    // being made; right after keep returns it is empty again.
    QObject::connect(&keeping, &Keeping::receiptsChanged, [&] { told << keeping.arriving(); });
    keeping.keep("note", note, 0, QStringLiteral("a"));
    EXPECT_EQ(told, QStringList({"a"}));
    EXPECT_EQ(keeping.arriving(), "");
    ASSERT_TRUE(settled());
    keeping.keep("note", note, 0, QStringLiteral("a"));
    ASSERT_TRUE(settled());
    // The four reports are the append, its end, the retry going busy and the retry's end; the
    // first alone carries "a".
    EXPECT_EQ(told, QStringList({"a", "", "", ""}));
}

// A keep lands after its queue is gone (the chat was left), and a refused one says which note and why
// wherever the user is; a sign-out ends a keep without a word.
TEST_F(KeepingTest, AKeepOutlivesItsQueueAndEndsAtSignOut) {
    Reply refused = Reply::json(500, R"({"error":"The Brain is full."})");
    refused.delayMs = 300;
    service.on("POST", "/api/brain", refused);
    auto* queue = new Keeping;
    queue->useWrites(writes);
    queue->keep("note", note, 0);
    // The 300 ms delay means that the reply has yet to come when the queue is deleted, so the
    // toast appears after the queue is gone.
    delete queue;
    ASSERT_TRUE(spinUntil([&] { return !toasts.items().isEmpty(); }));
    EXPECT_EQ(toasts.items().last().text, "“Groceries” wasn't added. The Brain is full.");
    EXPECT_EQ(service.count("POST", "/api/brain"), 1);

    keeping.keep("note", note, 0);
    // The cancel comes before the delayed refusal. The receipt still ends as "failed", so it isn't
    // left busy, but the toast from the first half stays the only one.
    writes.cancel();
    ASSERT_TRUE(settled());
    EXPECT_EQ(keeping.receipts()[0].state, "failed");
    EXPECT_EQ(toasts.items().size(), 1);
    EXPECT_EQ(kept, 0);
}

TEST_F(KeepingTest, AReplyAfterTheOwnerEmptiedTheListChangesNoReceipt) {
    Reply slow = Reply::json(200, R"({"memory":{"id":"m1"}})");
    slow.delayMs = 300;
    service.on("POST", "/api/brain", slow);
    keeping.keep("note", note, 0);
    keeping.setReceipts({});
    // Made after the list was emptied, so the spy sees just what the reply does and not the append
    // or the emptying.
    QSignalSpy changes(&keeping, &Keeping::receiptsChanged);
    // The kept callback still runs for a reply whose receipt is gone.
    ASSERT_TRUE(spinUntil([&] { return kept == 1; }));
    EXPECT_TRUE(keeping.receipts().isEmpty());
    EXPECT_EQ(changes.count(), 0);
}

} // namespace
