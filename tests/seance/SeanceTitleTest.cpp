/*
 * Checks how a meeting gets its title: a model's answer is cleaned, the material for its prompt is
 * cut to a size limit, and a date and time give a title without a model. HeldModel holds its
 * answer back until the test sets it, and the clock is moved by hand, so an answer can come before
 * or after the deadline without real waiting.
 */
#include "seance/SeanceTitle.h"
#include "client/Latch.h"
#include "platform/sound/LanguageModel.h"
#include "support/Await.h"
#include "support/ManualScheduler.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// A model whose answer the test gives when it likes.
class HeldModel : public LanguageModel {
public:
    bool available() const override { return true; }
    QCoro::Task<std::optional<QString>> respond(QString, QString prompt, double, int) override {
        prompts << prompt;
        // The coroutine holds its own share of the latch, so the latch survives the suspension
        // whatever happens to the model's member.
        auto gate = answer;
        co_return co_await gate->wait();
    }
    std::shared_ptr<Latch<std::optional<QString>>> answer = Latch<std::optional<QString>>::make();
    QStringList prompts;
};

} // namespace

TEST(SeanceTitle, CleaningAnswers) {
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {"Title: « Budget review. »", "Budget review"},
        {"Titre : Point budget…", "Point budget"},
        {"**Roadmap sync**", "Roadmap sync"},
        {"title: x", "title: x"},
        {"First line\nSecond line", "First line"},
        {"one two three four five six seven eight nine ten eleven twelve",
         "one two three four five six seven eight"},
        {"What went wrong?", "What went wrong?"},
        {"Done!!", "Done"},
        {"\"**\"", std::nullopt},
    };
    for (const auto& [answer, title] : cases)
        EXPECT_EQ(SeanceTitle::clean(answer), title) << answer.toStdString();
}

TEST(SeanceTitle, MaterialIsCutInItsMiddle) {
    const QString material = SeanceTitle::material(QString(5000, 't'), QString(1000, 'n'));
    // Notes are cut to 800 and the separator takes 2, which leaves 3198 of 4000 for the
    // transcript: 1279 from its start, a three-character mark and 1916 more.
    EXPECT_EQ(material.size(), 800 + 2 + 3198);
    EXPECT_TRUE(material.startsWith(QString(800, 'n') + "\n\n" + QString(1279, 't') + "\n…\n"));
    EXPECT_EQ(SeanceTitle::material(QString(10000, 't'), "").size(), 3998);
    EXPECT_EQ(SeanceTitle::material(QString(3998, 't'), ""), QString(3998, 't'));
}

TEST(SeanceTitle, FallbackFromWeekdayAndPartOfDay) {
    const std::vector<std::pair<QTime, QString>> cases = {
        {QTime(4, 59), "Sunday night séance"},     {QTime(5, 0), "Sunday morning séance"},
        {QTime(12, 0), "Sunday afternoon séance"}, {QTime(18, 0), "Sunday evening séance"},
        {QTime(21, 59), "Sunday evening séance"},  {QTime(22, 0), "Sunday night séance"},
    };
    // 1 March 2026 is a Sunday, and 04:59 belongs to that Sunday's night, not Saturday's.
    for (const auto& [time, title] : cases)
        EXPECT_EQ(SeanceTitle::fallback(QDateTime(QDate(2026, 3, 1), time)), title)
            << time.toString().toStdString();
}

TEST(SeanceTitle, ModelAnswersWithinEightSecondsOrNotAtAll) {
    test::ManualScheduler clock;
    HeldModel quick;
    auto made = SeanceTitle::make("we talked budget", "", quick, clock);
    quick.answer->set(QStringLiteral("Title: Budget talk."));
    EXPECT_EQ(test::await(std::move(made)), std::optional<QString>("Budget talk"));
    EXPECT_EQ(quick.prompts, QStringList({"Title this meeting.\n\nwe talked budget"}));

    HeldModel late;
    auto waiting = SeanceTitle::make("x", "y", late, clock);
    clock.advance(8000);
    const auto none = test::await(std::move(waiting));
    // The outer optional tells whether the await finished, the inner one holds the title. A
    // timeout must finish with no title.
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    late.answer->set(QStringLiteral("Too late"));

    HeldModel unused;
    // Blank transcript and notes finish without a title and without asking the model, so the clock
    // need not move.
    const auto empty = test::await(SeanceTitle::make("  ", "\n", unused, clock));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(*empty);
    EXPECT_TRUE(unused.prompts.isEmpty());
    EXPECT_FALSE(LanguageModel::system()->available());
}
