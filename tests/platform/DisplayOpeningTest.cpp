// What Qt says while the display opens, from the main thread and from Qt's own threads at once, is held and
// said after all, every message once and whole, once the display is open; afterwards messages go straight
// where they went before.

#include "platform/DisplayOpening.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::mutex saidLock;
QStringList said;

void keep(QtMsgType, const QMessageLogContext&, const QString& text) {
    const std::lock_guard<std::mutex> guard(saidLock);
    said.append(text);
}

} // namespace

TEST(DisplayOpening, WhatQtsThreadsSayWhileTheDisplayOpensIsHeldAndSaidOnce) {
    const QtMessageHandler before = qInstallMessageHandler(keep);
    said.clear();
    constexpr int threads = 4;
    constexpr int each = 4000;
    {
        nolvar::DisplayOpening opening("tests/nolvar");
        std::atomic<bool> go = false;
        std::vector<std::thread> loggers;
        for (int t = 0; t < threads; ++t)
            loggers.emplace_back([t, &go] {
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; i < each; ++i)
                    qWarning("thread %d message %d", t, i);
            });
        go = true;
        // Half of them said while held, the rest as the display opens.
        for (int i = 0; i < each; ++i)
            qWarning("main message %d", i);
        {
            const std::lock_guard<std::mutex> guard(saidLock);
            EXPECT_TRUE(said.isEmpty()) << "said before the display opened: " << said.first().toStdString();
        }
        opening.opened();
        for (std::thread& logger : loggers)
            logger.join();
    }
    qWarning("after");
    qInstallMessageHandler(before);

    EXPECT_EQ(said.size(), (threads + 1) * each + 1);
    EXPECT_EQ(said.last(), "after");
    for (int t = 0; t < threads; ++t) {
        const QString name = QStringLiteral("thread %1 message ").arg(t);
        int next = 0;
        for (const QString& text : said)
            if (text.startsWith(name) && text == name + QString::number(next))
                ++next;
        EXPECT_EQ(next, each) << "thread " << t << "'s messages are not all there, in order";
    }
}
