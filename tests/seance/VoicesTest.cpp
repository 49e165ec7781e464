/*
 * Checks that voice print requests share one load of the embedder, and what they get while it is
 * pending, fails or isn't needed. A gate holds the load back until the test releases it, so
 * requests can pile up in a known state first.
 */
#include "seance/Voices.h"
#include "support/Await.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace nolvar;

namespace {

struct UnitEmbedder : SpeakerEmbedder {
    std::optional<std::vector<float>> embed(std::span<const float>) override {
        return std::vector<float>{1, 0};
    }
};

// A load that waits until the test opens the gate, and gives an embedder or none.
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    bool succeed = true;
    // Counted before the wait, so a load still held at the gate is included.
    std::atomic<int> loads = 0;

    SpeakerEmbedderLoader loader() {
        return [this]() -> std::shared_ptr<SpeakerEmbedder> {
            ++loads;
            std::unique_lock guard(lock);
            opened.wait(guard, [this] { return open; });
            // Shuts the gate again, so each release lets one load through. A release that comes
            // before the wait isn't lost, since the flag stays set until a load takes it.
            open = false;
            if (!succeed)
                return nullptr;
            return std::make_shared<UnitEmbedder>();
        };
    }
    void release() {
        {
            std::lock_guard guard(lock);
            open = true;
        }
        opened.notify_all();
    }
};

QVector<float> seconds(double s) {
    return QVector<float>(qsizetype(s * 16000), 0.1f);
}

} // namespace

TEST(Voices, RequestsWaitForOneLoadUpToFiveMinutesOfAudio) {
    Gate gate;
    Voices voices(gate.loader());
    std::vector<std::optional<QVector<float>>> results(4);
    int done = 0;
    // The coroutine uses this lambda's captures after it resumes, so the lambda must outlive all
    // four requests; the wait for done to reach 4 ensures that.
    auto ask = [&](int i, double s) -> QCoro::Task<> {
        const QVector<float> samples = seconds(s);
        results[size_t(i)] = co_await voices.print(samples);
        ++done;
    };
    auto a = ask(0, 100);
    auto b = ask(1, 110);
    auto c = ask(2, 90);
    // 100 + 110 + 90 fills the limit exactly and is still accepted; one more second would make
    // 301.
    EXPECT_DOUBLE_EQ(voices.waiting(), 300);
    auto d = ask(3, 1);
    EXPECT_EQ(done, 1) << "a request beyond 300 s gets none at once";
    EXPECT_FALSE(results[3]);
    gate.release();
    ASSERT_TRUE(test::spinUntil([&] { return done == 4; }));
    EXPECT_EQ(gate.loads, 1);
    EXPECT_TRUE(results[0] && results[1] && results[2]);
    EXPECT_DOUBLE_EQ(voices.waiting(), 0);
}

TEST(Voices, AFailedLoadGivesNoneAndTheNextRequestLoadsAgain) {
    Gate gate;
    gate.succeed = false;
    Voices voices(gate.loader());
    auto first = voices.print(seconds(2));
    gate.release();
    EXPECT_EQ(test::await(std::move(first)).value(), std::nullopt);
    // Read only once the gate opens, so it must be set before the release below.
    gate.succeed = true;
    auto second = voices.print(seconds(2));
    gate.release();
    const auto print = test::await(std::move(second)).value();
    ASSERT_TRUE(print);
    EXPECT_EQ(*print, QVector<float>({1, 0}));
    EXPECT_EQ(gate.loads, 2);
}

TEST(Voices, UnderOneSecondStartsNoLoad) {
    Gate gate;
    Voices voices(gate.loader());
    // One sample short of a second. The gate is never released, so this answer can't have come
    // from a load.
    EXPECT_EQ(test::await(voices.print(QVector<float>(15999, 0.1f))).value(), std::nullopt);
    EXPECT_EQ(gate.loads, 0);
}
