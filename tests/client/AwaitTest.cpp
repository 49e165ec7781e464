#include "support/Await.h"
#include "support/StallMeter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace nolvar::test;

namespace {

// The tests' wait: three display tests share two processors in CI, so a test that waits must leave them to
// the one it waits for, and still see what it waits for as it comes.
TEST(Await, AWaitSleepsAndSeesWhatComesWithAndWithoutAnEvent) {
    // Nothing to do: the thread sleeps (a wait that spun used the whole second of a processor).
    const qint64 start = StallMeter::threadMs();
    EXPECT_FALSE(spinUntil([] { return false; }, 1000));
    EXPECT_LT(StallMeter::threadMs() - start, 150) << "processor milliseconds for a second of waiting";

    // Another thread's change comes with no event of this thread's.
    std::atomic<bool> set = false;
    std::thread other([&] {
        QThread::msleep(100);
        set = true;
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(spinUntil([&] { return set.load(); }, 10000));
    EXPECT_LT(clock.elapsed(), 5000) << "seen only at the limit";
    other.join();

    // What the awaited event posted is handled before the wait returns, as a call's failure report is.
    bool done = false;
    bool followed = false;
    QTimer::singleShot(50, [&] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { followed = true; }, Qt::QueuedConnection);
        done = true;
    });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_TRUE(followed);
}

} // namespace
