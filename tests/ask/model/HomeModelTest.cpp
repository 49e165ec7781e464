// The chat home's chips: how a reply reads, and a failed read that keeps what was shown.
#include "ask/model/HomeModel.h"
#include "ask/model/AskReads.h"

#include "support/ServiceFixture.h"

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using standin::Reply;

namespace {

TEST(HomeChips, ReadingRules) {
    // Pairs a reply with the chips it should give, as "icon|text". "chips" may also be an array
    // encoded as a string, while an object in its place gives none. An entry that isn't an object
    // still gives a blank chip, and the number 12 reads as "12".
    const std::vector<std::pair<const char*, QStringList>> chips = {
        {R"({"chips":[{"icon":"calendar","text":"Week"}]})", {"calendar|Week"}},
        {R"({"chips":"[{\"icon\":\"x\",\"text\":\"From text\"}]"})", {"x|From text"}},
        {R"({"chips":{"icon":"x"}})", {}},
        {R"({"chips":[{"text":12},"plain",null]})", {"|12", "|", "|"}},
        {R"(["not an object"])", {}},
        {R"({})", {}},
    };
    for (const auto& [reply, expected] : chips) {
        QStringList got;
        for (const Chip& chip : AskReads::chipsOf(JSON::parse(QByteArray(reply))))
            got << chip.icon + "|" + chip.text;
        EXPECT_EQ(got, expected) << reply;
    }
}

class HomeModelTest : public ServiceFixture {};

TEST_F(HomeModelTest, AFailedReadKeepsTheChipsShown) {
    store->items.insert(TokenStore::deviceTokenKey, QStringLiteral("tok"));
    HomeModel home;
    service.on("GET", "/api/home", Reply::json(200, R"({"chips":[{"icon":"calendar","text":"Week"}]})"));
    home.loadChips();
    ASSERT_TRUE(spinUntil([&] { return home.chips().size() == 1; }));
    service.on("GET", "/api/home", Reply::json(500, R"({"error":"down"})"));
    home.loadChips();
    ASSERT_TRUE(spinUntil([&] { return service.count("GET", "/api/home") == 2; }));
    // The count shows that the second request reached the service, not that its reply was handled;
    // the extra 200 ms lets the failure land before the chips are checked.
    spinUntil([] { return false; }, 200);
    ASSERT_EQ(home.chips().size(), 1);
    EXPECT_EQ(home.chips()[0].text, "Week");
}

} // namespace
