// nolvar-service's integration paths through the app's own client: the connector catalogue and the state
// of each space in SQLite, secrets kept but never sent back, projects and their keys, the setup command
// that makes a project turn up, and the user's calendars.

#include "client/API.h"
#include "client/JSON.h"
#include "client/TokenStore.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "support/Await.h"
#include "support/MemoryTokenStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

// Runs a real ServiceApp in process on a temporary database and drives it through API over HTTP.
// SetUp starts the service, adds two spaces with the account as a member of t1 alone, and points
// the client at the service's origin with a device token. The tests then send requests through
// ok(), which expects success and hands back the body, or status(), which gives just the code for
// refusals. What a reply can't prove, such as a stored secret, is read from the database with
// scalar().
class IntegrationRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the service is created, so the value is in place whenever the service reads
        // it.
        qputenv("NOLVAR_SETUP_DELAY_MS", "0");
        std::string error;
        service = service::ServiceApp::create(dir.filePath("state.db").toStdString(), error);
        ASSERT_TRUE(service) << error;
        ASSERT_TRUE(service->start(0, error)) << error;
        ASSERT_TRUE(service->database().exec("INSERT INTO workspaces (id, name, handle, kind) VALUES ('t1', "
                                             "'Team', 't1', 'team'), ('t2', 'Other', 't2', 'team')"));
        // Membership covers t1 alone. The tests use t2 as a space that exists but isn't the
        // account's, so a row for it here would break their 404 checks.
        ASSERT_TRUE(service->database().exec(
            "INSERT INTO members (workspace, account, role) VALUES ('t1', 'local', 'owner')"));
        // Read after start(), because the origin belongs to the running service and isn't known
        // beforehand.
        qputenv("NOLVAR_ORIGIN", QByteArray::fromStdString(service->origin()));
        // The token is issued to the same account, local, that owns t1 above; with another account
        // the t1 requests would have no membership behind them.
        store->items.insert(TokenStore::deviceTokenKey,
                            QString::fromStdString(service->issueToken("local", "This computer")));
        API::setTokenStore(store);
    }
    void TearDown() override {
        service->stop();
        qunsetenv("NOLVAR_ORIGIN");
        qunsetenv("NOLVAR_SETUP_DELAY_MS");
    }

    // A failure is recorded without stopping the test, and a default JSON comes back, so later
    // checks on the body may fail as well. The result has two layers: await may give nothing, and
    // what it gives may be an error.
    JSON ok(QCoro::Task<Result<JSON>>&& task) {
        auto result = await(std::move(task));
        EXPECT_TRUE(result && result->ok())
            << (result && !result->ok() && !result->cancelled() ? result->error().description().toStdString()
                                                                : std::string());
        return result && result->ok() ? **result : JSON();
    }
    // Success is reported as 200 whatever the exact code was, and -1 means await gave no result,
    // so neither can be mistaken for an expected 400 or 404.
    int status(QCoro::Task<Result<JSON>>&& task) {
        auto result = await(std::move(task));
        return !result ? -1 : result->ok() ? 200 : result->error().status();
    }
    // Fetches the catalogue anew on each call, so a check made after a change sees the service's
    // current state. An unknown kind gives a default JSON.
    JSON connector(const QString& kind, const QString& space) {
        const JSON reply = ok(api.get("/api/connectors", {}, space));
        // Held in a named value so that the list outlives the loop over it.
        const JSON list = reply["connectors"];
        for (const JSON& c : list.arrayValue())
            if (c["kind"].text() == kind)
                return c;
        return JSON();
    }
    std::string scalar(const std::string& sql) {
        const auto rows = service->database().query(sql);
        return rows && !rows->empty() ? service::Database::text(rows->front()[0]) : std::string("<none>");
    }

    // Declared before the service, so it is destroyed after it and the database's directory
    // outlives the service that uses it.
    QTemporaryDir dir;
    std::unique_ptr<service::ServiceApp> service;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    API api;
};

TEST_F(IntegrationRoutes, TheCatalogueShowsEachSpacesConnectionsAndKeepsSecretsOnTheService) {
    const JSON reply = ok(api.get("/api/connectors", {}, "t1"));
    QStringList kinds;
    const JSON listedConnectors = reply["connectors"];
    for (const JSON& c : listedConnectors.arrayValue())
        kinds << c["kind"].text();
    // The comparison is by position, so the order of the catalogue is checked along with its
    // content.
    EXPECT_EQ(kinds, QStringList({"slack", "figma", "notion", "veskan", "tidwelt", "google", "caldav"}));
    EXPECT_FALSE(reply["soon"].arrayValue().empty());
    EXPECT_TRUE(connector("slack", "t1")["connected"].boolValue());
    EXPECT_EQ(connector("veskan", "t1")["health"].text(), "Slow");
    EXPECT_EQ(connector("veskan", "t1")["values"]["api_key"].text(), "set");
    EXPECT_FALSE(connector("tidwelt", "t1")["available"].boolValue());
    // A missing field would also read as false, so this shows that available is really sent for
    // tidwelt. For notion it is left out.
    EXPECT_TRUE(connector("tidwelt", "t1")["available"].isNull() == false);
    EXPECT_TRUE(connector("notion", "t1")["available"].isNull());
    EXPECT_TRUE(connector("google", "t1")["connected"].boolValue());
    // A space the account isn't in answers 404, as if it didn't exist.
    EXPECT_EQ(status(api.get("/api/connectors", {}, "t2")), 404);

    ok(api.put("/api/connectors/notion", JSON::object({{"token", "secret_1"}, {"workspace", "Studio"}}),
               "t1"));
    JSON notion = connector("notion", "t1");
    EXPECT_TRUE(notion["connected"].boolValue());
    EXPECT_EQ(notion["values"]["token"].text(), "set");
    EXPECT_EQ(notion["values"]["workspace"].text(), "Studio");
    EXPECT_TRUE(notion["hooks"].arrayValue()[0]["url"].text().startsWith(
        QString::fromStdString(service->origin()) + "/hooks/notion/"));
    // A secret sent blank keeps the stored one.
    ok(api.put("/api/connectors/notion", JSON::object({{"token", ""}, {"workspace", "Studio 2"}}), "t1"));
    // Read from the table because the route answers "set" for whatever secret is stored, and
    // couldn't show that secret_1 survived the blank one.
    EXPECT_EQ(scalar("SELECT value FROM connector_values WHERE kind = 'notion' AND key = 'token'"),
              "secret_1");
    EXPECT_EQ(connector("notion", "t1")["values"]["workspace"].text(), "Studio 2");
    EXPECT_EQ(status(api.put("/api/connectors/tidwelt", JSON::object({}), "t1")), 400);

    ok(api.del("/api/connectors/notion", "t1"));
    notion = connector("notion", "t1");
    EXPECT_FALSE(notion["connected"].boolValue());
    EXPECT_TRUE(notion["values"].objectValue().empty());
}

TEST_F(IntegrationRoutes, ASetupMakesAProjectAndKeysAreKeptOnlyAsDigests) {
    const JSON setup = ok(api.post("/api/projects/setup", JSON(JSON::Object{}), "t1"));
    EXPECT_TRUE(setup["command"].text().startsWith("npx tesquaar init tq_"));
    EXPECT_EQ(setup["minutes"].integer(), 15);
    const JSON listed = ok(api.get("/api/projects", {}, "t1"));
    QStringList names;
    const JSON projects = listed["projects"];
    for (const JSON& p : projects.arrayValue())
        names << p["name"].text();
    // Harbor app comes from the setup call above: with the delay at 0 it is already there at the
    // first listing.
    EXPECT_EQ(names, QStringList({"Atlas web", "Billing API", "Harbor app"}));
    EXPECT_TRUE(listed["can_edit"].boolValue());
    EXPECT_GE(listed["shipped"].arrayValue().size(), 3u);

    // The spaces around the name are there to be trimmed: " Orbit " comes back as "Orbit".
    const JSON made = ok(api.post("/api/projects", JSON::object({{"name", " Orbit "}}), "t1"));
    const QString id = made["project"]["id"].text();
    const QString key = made["key"].text();
    EXPECT_EQ(made["project"]["name"].text(), "Orbit");
    EXPECT_TRUE(key.startsWith("tq_"));
    // Looks for the plain key in the digest column; a match would mean the key was stored as it
    // was issued.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM agent_projects WHERE key_digest = '" + key.toStdString() + "'"),
              "0");
    ok(api.patch("/api/projects/" + API::segment(id), JSON::object({{"name", "Orbit two"}}), "t1"));
    const JSON fresh = ok(api.post("/api/projects/" + API::segment(id) + "/key", JSON(JSON::Object{}), "t1"));
    EXPECT_NE(fresh["key"].text(), key);
    ok(api.del("/api/projects/" + API::segment(id), "t1"));
    EXPECT_EQ(status(api.del("/api/projects/" + API::segment(id), "t1")), 404);
}

TEST_F(IntegrationRoutes, RoomsFollowsAndTheSlackLink) {
    const JSON rooms = ok(api.get("/api/rooms", {}, "t1"));
    ASSERT_EQ(rooms["rooms"].arrayValue().size(), 3u);
    const QString id = rooms["rooms"].arrayValue()[1]["id"].text();
    ok(api.patch("/api/rooms/" + API::segment(id), JSON::object({{"allowed", true}}), "t1"));
    // Finds the room by position again, so this also relies on the order staying the same after
    // the change.
    EXPECT_TRUE(ok(api.get("/api/rooms", {}, "t1"))["rooms"].arrayValue()[1]["allowed"].boolValue());
    EXPECT_EQ(status(api.patch("/api/rooms/" + API::segment(id), JSON::object({{"allowed", true}}), "t2")),
              404);

    EXPECT_FALSE(connector("slack", "t1")["linked"].boolValue());
    ok(api.post("/api/link/slack", JSON(JSON::Object{}), "t1"));
    EXPECT_TRUE(connector("slack", "t1")["linked"].boolValue());

    // The name is taken from the link's last part, with the outer spaces dropped and the hyphen
    // turned into a space: Road-map becomes "Road map".
    const JSON followed =
        ok(api.post("/api/connectors/figma/follows",
                    JSON::object({{"link", " https://www.figma.com/board/abc/Road-map "}}), "t1"));
    EXPECT_EQ(followed["follow"]["name"].text(), "Road map");
    EXPECT_EQ(status(api.post("/api/connectors/figma/follows", JSON::object({{"link", "file:///etc/passwd"}}),
                              "t1")),
              400);
    const JSON follows = ok(api.get("/api/connectors/figma/follows", {}, "t1"));
    // One follow was made here and one was there already, which is why a single one remains after
    // the delete below.
    ASSERT_EQ(follows["follows"].arrayValue().size(), 2u);
    EXPECT_FALSE(follows["files"].arrayValue().empty());
    ok(api.del("/api/connectors/figma/follows/" + API::segment(followed["follow"]["id"].text()), "t1"));
    EXPECT_EQ(ok(api.get("/api/connectors/figma/follows", {}, "t1"))["follows"].arrayValue().size(), 1u);
}

TEST_F(IntegrationRoutes, CalendarsSwitchAndTakeOnlyAWritableTarget) {
    ok(api.patch("/api/calendars", JSON::object({{"kind", "google"}, {"id", "family"}, {"on", false}})));
    const JSON cals = ok(api.get("/api/calendars"));
    // Starts as true so that the check fails if the family calendar is missing from the list, not
    // just if it is still on.
    bool familyOn = true;
    const JSON connections = cals["connections"];
    const JSON calendars = connections.arrayValue()[0]["calendars"];
    for (const JSON& c : calendars.arrayValue())
        if (c["id"].text() == "family")
            familyOn = c["on"].boolValue();
    EXPECT_FALSE(familyOn);
    // A target is written as kind and id joined by a bar. Both refusals come before the accepted
    // one, so the final read can't be showing a leftover from them.
    EXPECT_EQ(status(api.put("/api/calendars", JSON::object({{"target", "google|family"}}))), 400);
    EXPECT_EQ(status(api.put("/api/calendars", JSON::object({{"target", "google|holidays"}}))), 400);
    ok(api.put("/api/calendars", JSON::object({{"target", "google|work"}})));
    EXPECT_EQ(ok(api.get("/api/calendars"))["target"].text(), "google|work");

    // A calendar server connected by its form brings its calendars, a number id among them.
    ok(api.put(
        "/api/connectors/caldav",
        JSON::object({{"server", "https://dav.example.com"}, {"username", "me"}, {"password", "pw"}})));
    ok(api.patch("/api/calendars", JSON::object({{"kind", "caldav"}, {"id", 12.0}, {"on", false}})));
    // The empty space asks for the catalogue outside any team, matching the put above, which named
    // no space either.
    EXPECT_TRUE(connector("caldav", "")["connected"].boolValue());
    EXPECT_EQ(connector("caldav", "")["values"]["password"].text(), "set");
}
