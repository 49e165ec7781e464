#include "platform/QuitOnSignals.h"
#include "support/Await.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <unistd.h>

using namespace nolvar;

// The session's end (SIGTERM) and a closed terminal (SIGHUP), sent from any thread, each quit once, on the
// main thread.
TEST(QuitOnSignals, EachQuitSignalQuitsOnTheMainThread) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        int quits = 0;
        QuitOnSignals quit([&] {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            ++quits;
        });
        std::thread([signal] { ::kill(::getpid(), signal); }).join();
        EXPECT_TRUE(test::spinUntil([&] { return quits > 0; }));
        test::spinUntil([] { return false; }, 50);
        EXPECT_EQ(quits, 1);
    }
}
