// The real scheduler's waits: long ones end by the wall clock (as after the computer slept), short ones by
// their timer alone.
#include "client/Scheduler.h"
#include "support/Await.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

struct Clock {
    QDateTime at = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    std::function<QDateTime()> read() {
        return [this] { return at; };
    }
};

} // namespace

TEST(SchedulerTest, LongWaitEndsWhenTheWallClockReachesIt) {
    Clock clock;
    auto scheduler = Scheduler::wallClock(clock.read(), 20);
    int fired = 0;
    scheduler->schedule(60000, [&] { ++fired; });

    // The timer alone would take a minute; the clock standing still holds it however often it is checked.
    test::spinUntil([] { return false; }, 150);
    EXPECT_EQ(fired, 0);

    // A wake after a sleep: the wall clock has moved past the due time while the timer stood still.
    clock.at = clock.at.addSecs(61);
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(test::spinUntil([&] { return fired == 1; }, 2000));
    EXPECT_LT(waited.elapsed(), 1000);
    test::spinUntil([] { return false; }, 100);
    EXPECT_EQ(fired, 1) << "fires once";
}

TEST(SchedulerTest, ShortWaitKeepsToItsTimerAndCancelStopsAnyWait) {
    Clock clock;
    auto scheduler = Scheduler::wallClock(clock.read(), 1000);
    int shortFired = 0;
    int cancelledFired = 0;
    scheduler->schedule(30, [&] { ++shortFired; });
    const auto cancelled = scheduler->schedule(5000, [&] { ++cancelledFired; });
    const auto cancelledShort = scheduler->schedule(40, [&] { ++cancelledFired; });
    scheduler->cancel(cancelled);
    scheduler->cancel(cancelledShort);
    scheduler->cancel(cancelledShort);

    // The frozen wall clock does not hold a short wait.
    ASSERT_TRUE(test::spinUntil([&] { return shortFired == 1; }, 2000));
    clock.at = clock.at.addSecs(3600);
    test::spinUntil([] { return false; }, 1200);
    EXPECT_EQ(cancelledFired, 0);
    EXPECT_EQ(scheduler->now(), clock.at);
}
