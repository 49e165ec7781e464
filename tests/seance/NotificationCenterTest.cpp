/*
 * Checks what a notification centre keeps pending when permission arrives late. LateSink parks
 * each question on a latch; a test issues adds and removals meanwhile, then opens the latches in
 * an order it picks and compares the pending list. Latches are addressed by the order of asking,
 * so an index depends on the adds made before it.
 */
#include "platform/NotificationCenter.h"
#include "client/Latch.h"
#include "support/Await.h"
#include "support/ManualScheduler.h"

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// Answers each authorisation request only when the test says so.
class LateSink : public NotificationSink {
public:
    QCoro::Task<bool> available() override {
        // The coroutine keeps its own share of the latch, so clearing the list between cases
        // cannot destroy one still awaited.
        auto answer = Latch<bool>::make();
        answers.append(answer);
        co_return co_await answer->wait();
    }
    QCoro::Task<quint32> show(NotificationRequest request, QList<NotificationAction> actions) override {
        Q_UNUSED(actions);
        shown.append(request);
        co_return quint32(shown.size());
    }
    void close(quint32 id) override { Q_UNUSED(id); }

    QList<std::shared_ptr<Latch<bool>>> answers;
    QList<NotificationRequest> shown;
};

class NotificationCenterTest : public ::testing::Test {
protected:
    NotificationRequest request(const QString& identifier, const QString& body, int inSeconds = 600) {
        NotificationRequest r;
        r.identifier = identifier;
        r.content.title = QStringLiteral("Séance");
        r.content.body = body;
        r.fireAt = clock->now().addSecs(inSeconds);
        return r;
    }

    // Joining identifier and body lets one comparison tell which of several requests under the
    // same identifier survived.
    QStringList pending() const {
        QStringList list;
        for (const auto& r : centre.pendingRequests())
            list << r.identifier + " " + r.content.body;
        return list;
    }

    // Gives the answers in the order asked and waits until no add is waiting.
    void answer(const QList<int>& order, bool granted = true) {
        for (int i : order)
            sink.answers[i]->set(granted);
        ASSERT_TRUE(test::spinUntil([&] { return centre.waitingCount() == 0; }));
    }

    std::shared_ptr<test::ManualScheduler> clock = std::make_shared<test::ManualScheduler>();
    LateSink sink;
    // Declared last: it is built from the clock and the sink's address, and is destroyed before
    // either member.
    NotificationCenter centre{clock, &sink};
};

} // namespace

TEST_F(NotificationCenterTest, TheLatestScheduleWhileAskingWins) {
    struct Case {
        const char* name;
        QList<int> order;
        bool granted;
        QStringList pending;
    };
    const Case cases[] = {
        {"answered in order", {0, 1}, true, {"nudge.tosend second"}},
        {"answered out of order", {1, 0}, true, {"nudge.tosend second"}},
        {"refused", {0, 1}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One centre serves the whole table: the request left by the row before would make the
        // refused row fail.
        centre.removePending({"nudge.tosend"});
        sink.answers.clear();
        centre.addWhenAuthorized(request("nudge.tosend", "first"));
        centre.addWhenAuthorized(request("nudge.tosend", "second"));
        ASSERT_EQ(sink.answers.size(), 2);
        answer(c.order, c.granted);
        EXPECT_EQ(pending(), c.pending);
    }
}

TEST_F(NotificationCenterTest, ARemovalOrDirectAddOvertakesAWaitingAdd) {
    centre.addWhenAuthorized(request("nudge.listening", "late"));
    centre.removePending({"nudge.listening"});
    centre.addWhenAuthorized(request("seance.a.go", "late"));
    centre.removePendingWithPrefix("seance.");
    centre.addWhenAuthorized(request("seance.b.go", "late"));
    // The prefix removal came before this identifier was asked for, so only the direct add can
    // displace the late one.
    centre.add(request("seance.b.go", "direct"));
    answer({0, 1, 2});
    EXPECT_EQ(pending(), QStringList({"seance.b.go direct"}));
}

TEST_F(NotificationCenterTest, BookkeepingEndsWithTheWaits) {
    // Reminders get new identifiers every day: nothing of a day stays once its requests are answered.
    for (int day = 0; day < 300; ++day) {
        centre.addWhenAuthorized(request("seance.work/" + QString::number(day) + ".go", "late"));
        EXPECT_EQ(centre.waitingCount(), 1);
        centre.add(request("nudge.tosend", "direct"));
        centre.removePending({"nudge.tosend"});
        // The latches are not cleared between days, so the one for day n sits at index n.
        answer({day});
        // Even days clear the prefix: day 298 removes the requests of 297 and 298, so only 299 is
        // left at the end.
        if (day % 2 == 0)
            centre.removePendingWithPrefix("seance.");
    }
    EXPECT_EQ(centre.waitingCount(), 0);
    EXPECT_EQ(pending(), QStringList({"seance.work/299.go late"}));
}
