// The usage model's request (path, space header, what a failure leaves), and nolvar-service's GET /api/usage:
// 30 days per model and surface for a member's space, its kinds of month, and a refusal for other spaces.

#include "usage/model/UsageModel.h"
#include "client/Reading.h"
#include "client/TokenStore.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "support/Await.h"
#include "support/ServiceFixture.h"
#include "usage/model/ChartGeometry.h"
#include "usage/model/TileLayout.h"
#include "usage/model/UsageFigures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using namespace nolvar::usage;

namespace {

// Only the id is set, which is what the tests see arriving in the space header.
Space spaceOf(const QString& id) {
    Space space;
    space.id = id;
    return space;
}

class UsageModelTest : public ServiceFixture {};

} // namespace

TEST_F(UsageModelTest, LoadsTheSpacesUsageAndForgetsItWhenALoadFails) {
    service.on("GET", "/api/usage", standin::Reply::json(200, R"({"month": {"calls": 4}})"));
    UsageModel model(spaceOf("w2"));
    int changes = 0;
    // Counting the signals shows whether views are told: once when the reply arrives and once more
    // when the failed load clears it.
    QObject::connect(&model, &UsageModel::replyChanged, [&] { ++changes; });
    ASSERT_TRUE(awaitVoid(model.load()));
    ASSERT_TRUE(model.reply());
    EXPECT_EQ(model.reply()->member("month").member("calls").number(), 4);
    const auto requests = service.requests();
    // The size is asserted first because the lines below read the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/api/usage");
    EXPECT_EQ(requests[0].header("x-nolvar-space"), "w2");

    service.on("GET", "/api/usage", standin::Reply::json(500, R"({"error": "down"})"));
    // The load completes even though the service answers 500; the failure shows only in the reply
    // being gone, so old figures do not linger.
    ASSERT_TRUE(awaitVoid(model.load()));
    settle();
    EXPECT_FALSE(model.reply());
    EXPECT_EQ(changes, 2);
}

TEST_F(UsageModelTest, AnEmptySpaceIdSendsNoHeaderAndALaterLoadWins) {
    service.on("GET", "/api/usage", standin::Reply::json(200, R"({"by": "level"})"));
    UsageModel model(spaceOf(""));
    // The second load is called before the first is awaited. Both must complete and leave a reply
    // behind.
    auto first = model.load();
    auto second = model.load();
    ASSERT_TRUE(awaitVoid(std::move(first)));
    ASSERT_TRUE(awaitVoid(std::move(second)));
    ASSERT_TRUE(model.reply());
    // An empty id leaves the header out altogether rather than sending it with an empty value.
    for (const auto& request : service.requests())
        EXPECT_FALSE(request.header("x-nolvar-space").has_value());
}

namespace {

// nolvar-service in process, signed in as its local account, with a team space.
class UsageServiceTest : public ::testing::Test {
protected:
    // The order matters: the service must run before its origin is known, and the token it issues
    // must be in the store before a model makes a request.
    void SetUp() override {
        std::string error;
        app = service::ServiceApp::create(dir.filePath("state.db").toStdString(), error);
        ASSERT_TRUE(app) << error;
        // Port 0 lets the system pick a free port, so the address has to be asked for after the
        // start.
        ASSERT_TRUE(app->start(0, error)) << error;
        qputenv("NOLVAR_ORIGIN", QByteArray::fromStdString(app->origin()));
        store->items.insert(TokenStore::deviceTokenKey, QString::fromStdString(app->issueToken(
                                                            service::ServiceApp::localAccount, "Test")));
        API::setTokenStore(store);
        auto& db = app->database();
        ASSERT_TRUE(
            db.exec("INSERT INTO workspaces (id, name, handle, kind) VALUES ('team-u', 'U', 'u', 'team')"));
        // The space alone is not enough: this row makes the signed-in account a member, and the
        // usage is answered for members.
        ASSERT_TRUE(db.exec("INSERT INTO members (workspace, account, role) VALUES ('team-u', ?, 'member')",
                            {std::string(service::ServiceApp::localAccount)}));
    }
    // The environment belongs to the whole process, so the origin is removed again and later tests
    // do not call a stopped service.
    void TearDown() override {
        app->stop();
        qunsetenv("NOLVAR_ORIGIN");
    }
    // The kind of month is stored before the model loads, and replacing the row lets one test go
    // through several kinds on the same space. Without a kind nothing is written. A refusal comes
    // back as no reply, since the load itself still completes.
    std::optional<JSON> usageOf(const QString& space, const std::string& kind = {}) {
        if (!kind.empty()) {
            EXPECT_TRUE(app->database().exec("INSERT OR REPLACE INTO usage_cases (space, name) VALUES (?, ?)",
                                             {space.toStdString(), kind}));
        }
        UsageModel model(spaceOf(space));
        EXPECT_TRUE(awaitVoid(model.load()));
        return model.reply();
    }
    // Members are destroyed in reverse order, so the service goes before the directory that holds
    // its database file.
    QTemporaryDir dir;
    std::unique_ptr<service::ServiceApp> app;
    // The store is shared with the API, which may keep its own hold on it beyond this fixture.
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
};

} // namespace

TEST_F(UsageServiceTest, AnswersThirtyDaysPerModelAndSurface) {
    const auto u = usageOf("team-u");
    ASSERT_TRUE(u);
    const JSONArray days = usageDays(*u);
    EXPECT_GE(activeDays(days), 20);
    const JSONArray models = usageModels(*u);
    // Equal sizes mean that the days name no model missing from the reply's own list, since
    // usageModels would have added it.
    EXPECT_EQ(models.size(), readList(u->member("models")).size());
    EXPECT_GE(models.size(), 3u);
    // A chart without figures has a top of 1, so a higher one shows that the days carry tokens.
    EXPECT_GT(scaleTop(days, Measure::tokens), 1);
    const QList<Tile> tiles = makeTiles(readList(u->member("surfaces")), Measure::tokens);
    EXPECT_GE(tiles.size(), 10);
    EXPECT_FALSE(freeLabels(tiles).isEmpty());
    // Every surface the service reports must be in the label table, or it would show as "Other".
    for (const Tile& t : tiles)
        EXPECT_NE(t.label, "Other") << t.key.toStdString();
    EXPECT_LT(todayShare(*u), 1);
    // A missing or unreadable figure becomes 0 and fails the check like a real zero.
    EXPECT_GT(u->member("last").member("tokens").number().value_or(0), 0);
}

TEST_F(UsageServiceTest, KindsOfMonth) {
    const auto over = usageOf("team-u", "over");
    ASSERT_TRUE(over);
    // A share above 1 is the state in which the limit ring shows danger.
    EXPECT_GT(todayShare(*over), 1);

    const auto empty = usageOf("team-u", "empty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(activeDays(usageDays(*empty)), 0);
    EXPECT_TRUE(readList(empty->member("surfaces")).empty());

    const auto spike = usageOf("team-u", "spike");
    ASSERT_TRUE(spike);
    const JSONArray days = usageDays(*spike);
    const BusiestDay busiest = busiestDay(days, Measure::tokens);
    // Position 20 of the 30 days is nine days before the last one, and the spike must be found
    // there.
    EXPECT_EQ(busiest.day, days[20].member("day").text());

    const auto odd = usageOf("team-u", "odd");
    ASSERT_TRUE(odd);
    // The days come as text here and must still be read as the full 30.
    EXPECT_TRUE(odd->member("daily").isString());
    EXPECT_EQ(usageDays(*odd).size(), 30u);
    EXPECT_EQ(ringTitle(*odd), "Where it went");
    const JSONArray models = usageModels(*odd);
    // The last model's label is a plain key, as for models that are known only from the days.
    EXPECT_EQ(models.back().member("label").text(), "beta-model");
    EXPECT_EQ(freePerDay(*odd), 10000);
}

TEST_F(UsageServiceTest, OtherSpacesAreNotFound) {
    // The account has no membership in this space, so the load completes but leaves no reply.
    EXPECT_FALSE(usageOf("team-elsewhere"));
}
