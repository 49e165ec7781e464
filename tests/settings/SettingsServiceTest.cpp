// nolvar-service's settings, media, passkeys, devices and routines paths, through the app's own client:
// what they keep in SQLite and whom they refuse.

#include "client/API.h"
#include "client/JSON.h"
#include "client/Reading.h"
#include "client/TokenStore.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "support/Await.h"
#include "support/MemoryTokenStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

// Runs a real service on a fresh database for each test and points the app's client at it through
// an environment variable and a token store, so requests travel the same way as in the app.
class SettingsService : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        service = service::ServiceApp::create(dir.filePath("state.db").toStdString(), error);
        ASSERT_TRUE(service) << error;
        ASSERT_TRUE(service->start(0, error)) << error;
        auto& db = service->database();
        // A team space where the local account is a plain member, and one it does not belong to.
        ASSERT_TRUE(
            db.exec("INSERT INTO workspaces (id, name, handle, kind) VALUES ('t1', 'Team', 't1', 'team'), "
                    "('t2', 'Other', 't2', 'team')"));
        // The account gets a row for t1 only. Having none for t2 is what makes requests there
        // answer 404 instead of 403.
        ASSERT_TRUE(
            db.exec("INSERT INTO members (workspace, account, role) VALUES ('t1', 'local', 'member')"));
        ASSERT_TRUE(db.exec("INSERT INTO routines (id, space, title, when_text, lands) VALUES "
                            "('r-team', 't1', 'Standup', 'Daily', 'Chat')"));
        // The origin is asked for after the service has started, and set before a test body
        // creates its `API`.
        qputenv("NOLVAR_ORIGIN", QByteArray::fromStdString(service->origin()));
        store->items.insert(TokenStore::deviceTokenKey,
                            QString::fromStdString(service->issueToken("local", "This computer")));
        API::setTokenStore(store);
    }
    void TearDown() override {
        // The variable belongs to the whole process, so it is removed here to keep a stopped
        // service's origin from reaching later tests.
        service->stop();
        qunsetenv("NOLVAR_ORIGIN");
    }

    // Waits for a request to end. If the wait yields nothing, the test is marked failed and goes
    // on with a cancelled result, so callers always have a `Result` to look at.
    Result<JSON> call(QCoro::Task<Result<JSON>>&& task) {
        auto result = await(std::move(task));
        EXPECT_TRUE(result.has_value());
        return result ? *result : Result<JSON>(Cancelled{});
    }
    // 200 here means "no error", not a code read from the answer. A cancelled request counts as
    // 200 too, because a cancelled result has no error to ask.
    static int status(const Result<JSON>& result) {
        return result.ok() || result.cancelled() ? 200 : result.error().status();
    }

    // Members are destroyed in reverse order, so the folder with the database file outlives the
    // service that uses it.
    QTemporaryDir dir;
    std::unique_ptr<service::ServiceApp> service;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
};

TEST_F(SettingsService, SettingsAreKeptPerSpaceAndOnlyAdminsChangeThem) {
    API api;
    const auto personal = call(api.get("/api/settings"));
    ASSERT_TRUE(personal.ok());
    EXPECT_TRUE((*personal)["can_edit"].boolValue());
    EXPECT_TRUE((*personal)["settings"]["timezoneAuto"].boolValue());

    // The request spells the key `timezone_auto`, while the answer read below spells it
    // `timezoneAuto`.
    ASSERT_TRUE(
        call(api.put("/api/settings", JSON::object({{"timezone", "Asia/Tokyo"}, {"timezone_auto", "off"}})))
            .ok());
    const auto saved = call(api.get("/api/settings"));
    EXPECT_EQ((*saved)["settings"]["timezone"].text(), "Asia/Tokyo");
    EXPECT_FALSE(readFlag((*saved)["settings"]["timezoneAuto"]));
    // The automatic zone is written as the empty text and reads back as on.
    ASSERT_TRUE(
        call(api.put("/api/settings", JSON::object({{"timezone", "Asia/Tokyo"}, {"timezone_auto", ""}})))
            .ok());
    EXPECT_TRUE(readFlag((*call(api.get("/api/settings")))["settings"]["timezoneAuto"]));

    const auto team = call(api.get("/api/settings", {}, "t1"));
    EXPECT_FALSE((*team)["can_edit"].boolValue());
    // The personal space was set to Asia/Tokyo above, so this different zone shows that the change
    // stayed in its own space.
    EXPECT_EQ((*team)["settings"]["timezone"].text(), "Europe/Paris");
    // Three refusals: a plain member may read but not write (403), a space without membership is
    // not found (404), and a body that is no object is rejected even in one's own space (400).
    EXPECT_EQ(status(call(api.put("/api/settings", JSON::object({{"report_on", true}}), "t1"))), 403);
    EXPECT_EQ(status(call(api.get("/api/settings", {}, "t2"))), 404);
    EXPECT_EQ(status(call(api.put("/api/settings", JSON("[1]")))), 400);
}

TEST_F(SettingsService, RoutinesFollowTheirSpaceAndItsRights) {
    API api;
    const auto mine = call(api.get("/api/routines"));
    ASSERT_TRUE(mine.ok());
    // SetUp adds only the team's routine, so these two, rt-monday and rt-friday, come from the
    // service itself, and the team's one is not mixed in.
    ASSERT_EQ((*mine)["routines"].arrayValue().size(), 2u);
    EXPECT_TRUE((*mine)["routines"].arrayValue()[0]["can_edit"].boolValue());

    ASSERT_TRUE(call(api.patch("/api/routines/rt-monday", JSON::object({{"paused", true}}))).ok());
    // Read straight from the table to check what was stored: the boolean true is kept as the
    // integer 1.
    EXPECT_EQ(service->database().query("SELECT paused FROM routines WHERE id = 'rt-monday'")->front()[0],
              service::Database::Value(std::int64_t(1)));
    EXPECT_EQ(status(call(api.patch("/api/routines/rt-monday", JSON::object({{"paused", "yes"}})))), 400);

    // A member who is no admin sees the team's routine and may not change it; another space's is not found.
    const auto team = call(api.get("/api/routines", {}, "t1"));
    EXPECT_FALSE((*team)["routines"].arrayValue()[0]["can_edit"].boolValue());
    // The same routine gives two answers: 403 when its own space is named, and 404 when no space
    // is named, as it is not among the personal ones.
    EXPECT_EQ(status(call(api.del("/api/routines/r-team", "t1"))), 403);
    EXPECT_EQ(status(call(api.del("/api/routines/r-team"))), 404);
    EXPECT_EQ(status(call(api.get("/api/routines", {}, "t2"))), 404);
    ASSERT_TRUE(call(api.del("/api/routines/rt-friday")).ok());
    EXPECT_EQ((*call(api.get("/api/routines")))["routines"].arrayValue().size(), 1u);
}

TEST_F(SettingsService, PicturesPasskeysAndDevices) {
    API api;
    // The declared type is not enough: the bytes themselves must look like a JPEG.
    EXPECT_EQ(status(call(api.upload("/api/media/avatar", "not a jpeg", "image/jpeg"))), 400);
    // These bytes are accepted for the avatar below, so the 404 comes from the kind "banner" and
    // the 403 from the member's role in t1.
    EXPECT_EQ(status(call(api.upload("/api/media/banner", "\xFF\xD8\xFF\xE0", "image/jpeg"))), 404);
    EXPECT_EQ(status(call(api.upload("/api/media/logo", "\xFF\xD8\xFF\xE0", "image/jpeg", "t1"))), 403);
    ASSERT_TRUE(call(api.upload("/api/media/avatar", "\xFF\xD8\xFF\xE0", "image/jpeg")).ok());
    const auto me = call(api.get("/api/me"));
    const QString avatar = (*me)["account"]["avatar"].text();
    ASSERT_TRUE(avatar.startsWith("/api/pictures/"));
    const auto picture = await(api.download(avatar));
    // Two layers to check: whether the wait gave a result, then whether the download succeeded.
    ASSERT_TRUE(picture && picture->ok());
    EXPECT_EQ((*picture)->bytes, QByteArray("\xFF\xD8\xFF\xE0"));
    ASSERT_TRUE(call(api.del("/api/media/avatar")).ok());
    EXPECT_EQ((*call(api.get("/api/me")))["account"]["avatar"].text(), "");

    const auto passkeys = call(api.get("/api/auth/passkeys"));
    ASSERT_EQ((*passkeys)["passkeys"].arrayValue().size(), 1u);
    // The quote and the space are escaped to keep the id a single path segment. The refused delete
    // leaves the real passkey for the next line to remove.
    EXPECT_EQ(status(call(api.del("/api/auth/passkeys/" + API::segment("someone else's")))), 404);
    ASSERT_TRUE(call(api.del("/api/auth/passkeys/pk-local-1")).ok());
    EXPECT_TRUE((*call(api.get("/api/auth/passkeys")))["passkeys"].arrayValue().empty());

    // Two devices; signing the other one out leaves this one signed in.
    service->issueToken("local", "Laptop");
    const auto devices = call(api.get("/api/devices"));
    // SetUp's token for "This computer" is the first device and "Laptop" the second, hence index 1
    // below.
    ASSERT_EQ((*devices)["devices"].arrayValue().size(), 2u);
    const JSON laptop = (*devices)["devices"].arrayValue()[1];
    EXPECT_EQ(laptop["device_name"].text(), "Laptop");
    // The text is matched as an id and fits no device, so nothing is removed and the laptop is
    // still there to sign out.
    EXPECT_EQ(status(call(api.del("/api/devices/" + API::segment("1 OR 1=1")))), 404);
    ASSERT_TRUE(call(api.del("/api/devices/" + API::segment(laptop["id"].text()))).ok());
    // This request carries the first device's token, so its answer also shows that this device is
    // still signed in.
    EXPECT_EQ((*call(api.get("/api/devices")))["devices"].arrayValue().size(), 1u);
}
