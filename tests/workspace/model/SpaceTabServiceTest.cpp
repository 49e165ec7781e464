// nolvar-service's paths of the space tabs through the app's own client: the assistant's switches read back
// as written, the workspace's name and handle, members, leaving, the space's dictionary beside the
// device's own, and the daily report's channels and preview.

#include "client/API.h"
#include "client/JSON.h"
#include "client/Reading.h"
#include "client/TokenStore.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "support/Await.h"
#include "support/MemoryTokenStore.h"
#include "workspace/model/AssistantKeys.h"
#include "workspace/model/SpaceDictionary.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

// Runs the space tabs' requests through the app's own API client against a real service that each
// test starts on a fresh database in a temporary directory. SetUp seeds two spaces, signs the
// client in as the account "local" and points it at the service, so a test only has to build an
// API and name the space it acts in. Most checks write through one request and read back through
// another, and a few look straight into the database. The roles seeded in SetUp decide which
// requests are refused, so changing them changes the expected status codes.
class SpaceTabService : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        service = service::ServiceApp::create(dir.filePath("state.db").toStdString(), error);
        ASSERT_TRUE(service) << error;
        ASSERT_TRUE(service->start(0, error)) << error;
        auto& db = service->database();
        ASSERT_TRUE(
            db.exec("INSERT INTO workspaces (id, name, handle, kind) VALUES ('t1', 'Team', 'team', 'team'), "
                    "('t2', 'Other', 'other', 'team')"));
        // The same account is an owner in t1 and a plain member in t2, so one token covers both
        // the allowed and the forbidden requests.
        ASSERT_TRUE(db.exec("INSERT INTO members (workspace, account, role) VALUES ('t1', 'local', 'owner'), "
                            "('t2', 'local', 'member')"));
        ASSERT_TRUE(db.exec("INSERT INTO accounts (id, email, name, workspace) VALUES "
                            "('bea', 'bea@studio.example', 'Bea', 't1')"));
        ASSERT_TRUE(db.exec("INSERT INTO members (workspace, account, role) VALUES ('t1', 'bea', 'owner')"));
        // Bea is an owner like "local", but she alone is recorded as founder, which sets the two
        // apart in the members test.
        ASSERT_TRUE(db.exec("INSERT INTO workspace_founders (workspace, account) VALUES ('t1', 'bea')"));
        // The origin is asked for only after start, since port 0 leaves the choice of port to the
        // system.
        qputenv("NOLVAR_ORIGIN", QByteArray::fromStdString(service->origin()));
        store->items.insert(TokenStore::deviceTokenKey,
                            QString::fromStdString(service->issueToken("local", "This computer")));
        API::setTokenStore(store);
    }
    void TearDown() override {
        service->stop();
        qunsetenv("NOLVAR_ORIGIN");
    }

    // Waits for a request that must succeed and returns its body. There are two layers to unwrap:
    // the wait may give no result, and the result may hold an error. A failure is recorded without
    // stopping the test and yields an empty JSON, so later checks on the reply may fail as well;
    // look at the first failure.
    JSON ok(QCoro::Task<Result<JSON>>&& task) {
        auto result = await(std::move(task));
        EXPECT_TRUE(result && result->ok())
            << (result && !result->ok() && !result->cancelled() ? result->error().description().toStdString()
                                                                : std::string());
        return result && result->ok() ? **result : JSON();
    }
    // Gives the service's error status for a request that should be refused. A success, a
    // cancelled request and a wait without a result all give 200, so compare it only with an error
    // code, as the tests here do.
    int status(QCoro::Task<Result<JSON>>&& task) {
        auto result = await(std::move(task));
        return !result || result->ok() || result->cancelled() ? 200 : result->error().status();
    }
    std::string first(const std::string& sql) {
        const auto rows = service->database().query(sql);
        return rows && !rows->empty() ? service::Database::text(rows->front()[0]) : "<none>";
    }

    // Declared before the service so that it is destroyed after it: the directory holding state.db
    // must outlive the service that uses it.
    QTemporaryDir dir;
    std::unique_ptr<service::ServiceApp> service;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
};

TEST_F(SpaceTabService, AnAssistantSwitchTurnedOnIsStillOnAfterTheReload) {
    API api;
    for (const QString key : {"general", "openai", "claude"}) {
        SCOPED_TRACE(key.toStdString());
        // Switching off first matters: if the switch were on by default, reading it as on would
        // not show that the second write was stored.
        ok(api.put("/api/settings", assistant::switchChange(key, false), "t1"));
        EXPECT_FALSE(assistant::isOn(ok(api.get("/api/settings", {}, "t1"))["settings"], key));
        ok(api.put("/api/settings", assistant::switchChange(key, true), "t1"));
        EXPECT_TRUE(assistant::isOn(ok(api.get("/api/settings", {}, "t1"))["settings"], key));
    }
    // The texts and the length come back under the keys the tab reads.
    ok(api.put("/api/settings", JSON::object({{"summaries_brief", "Short."}}), "t1"));
    // This body names only the length, yet the summary text written just before must still read
    // back, so a put leaves the keys it doesn't name as they were.
    ok(api.put("/api/settings", JSON::object({{"answer_length", "detailed"}}), "t1"));
    const JSON settings = ok(api.get("/api/settings", {}, "t1"))["settings"];
    EXPECT_EQ(settings[assistant::readKeyOf("summaries_brief")].text(), "Short.");
    EXPECT_EQ(settings[assistant::readKeyOf("answer_length")].text(), "detailed");
}

TEST_F(SpaceTabService, TheWorkspaceKeepsItsNameHandleAndLogo) {
    API api;
    const JSON before = ok(api.get("/api/settings", {}, "t1"));
    EXPECT_EQ(before["name"].text(), "Team");
    EXPECT_EQ(before["handle"].text(), "team");
    // The space starts with the Slack connection its integrations show.
    EXPECT_TRUE(readFlag(before["slack"]));
    // Name and handle come back at the top level of the reply, while the time zone comes back
    // under "settings". The handle's trailing hyphen must survive unchanged.
    ok(api.put("/api/settings",
               JSON::object({{"name", "Studio"}, {"handle", "studio-"}, {"timezone", "America/New_York"}}),
               "t1"));
    const JSON after = ok(api.get("/api/settings", {}, "t1"));
    EXPECT_EQ(after["name"].text(), "Studio");
    EXPECT_EQ(after["handle"].text(), "studio-");
    EXPECT_EQ(after["settings"]["timezone"].text(), "America/New_York");
    EXPECT_EQ(first("SELECT name FROM workspaces WHERE id = 't1'"), "Studio");
    // "other" is already the handle of t2, so it is refused; the name below is refused because it
    // is only spaces.
    EXPECT_EQ(status(api.put("/api/settings", JSON::object({{"handle", "other"}}), "t1")), 400);
    EXPECT_EQ(status(api.put("/api/settings", JSON::object({{"name", "  "}}), "t1")), 400);

    ok(api.upload("/api/media/logo", "\xFF\xD8\xFF\xE0", "image/jpeg", "t1"));
    // Without this flag, a list that lacks t1 would skip the logo check and the test would still
    // pass.
    bool found = false;
    for (const JSON& space : readList(ok(api.get("/api/me"))["workspaces"]))
        if (space["id"].text() == "t1") {
            found = true;
            EXPECT_TRUE(space["logo"].text().startsWith("/api/pictures/"));
        }
    EXPECT_TRUE(found);
}

TEST_F(SpaceTabService, MembersWithRolesLastSeenAndTheFounderKept) {
    API api;
    JSON list = ok(api.get("/api/members", {}, "t1"));
    EXPECT_TRUE(readFlag(list["can_edit"]));
    JSONArray members = readList(list["members"]);
    // Stops the test here if the count is off, because the lines below index both entries. Bea is
    // expected first although her row was inserted after the one for "local".
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0]["name"].text(), "Bea");
    EXPECT_TRUE(readFlag(members[0]["founder"]));
    EXPECT_TRUE(members[0]["last_seen_at"].isNull());
    EXPECT_TRUE(members[1]["last_seen_at"].date().has_value());
    EXPECT_EQ(members[1]["time_zone"].text(), "Europe/Paris");

    ok(api.post("/api/members",
                JSON::object({{"email", "cy@studio.example"}, {"name", ""}, {"role", "member"}}), "t1"));
    EXPECT_EQ(status(api.post("/api/members", JSON::object({{"email", "cy@studio.example"}}), "t1")), 409);
    EXPECT_EQ(status(api.post("/api/members", JSON::object({{"email", "nobody"}}), "t1")), 400);
    members = readList(ok(api.get("/api/members", {}, "t1"))["members"]);
    // Two seeded members plus Cy make three, so neither the repeated address nor the malformed one
    // added a row.
    ASSERT_EQ(members.size(), 3u);
    QString cy;
    for (const JSON& member : members)
        if (member["email"].text() == "cy@studio.example") {
            cy = member["id"].text();
            EXPECT_EQ(member["name"].text(), "cy");
            EXPECT_EQ(member["role"].text(), "member");
        }
    // The service chooses the id, so it is looked up by email; an empty one would send the
    // requests below to a different path.
    ASSERT_FALSE(cy.isEmpty());
    ok(api.patch("/api/members/" + API::segment(cy), JSON::object({{"role", "owner"}}), "t1"));
    EXPECT_EQ(first("SELECT role FROM members WHERE account = '" + cy.toStdString() + "'"), "owner");
    // The caller is an owner and still gets 403, because Bea is the founder. Cy, an owner too by
    // now, can be removed below, so the role alone doesn't protect a member.
    EXPECT_EQ(status(api.patch("/api/members/bea", JSON::object({{"role", "member"}}), "t1")), 403);
    EXPECT_EQ(status(api.del("/api/members/bea", "t1")), 403);
    ok(api.del("/api/members/" + API::segment(cy), "t1"));
    EXPECT_EQ(readList(ok(api.get("/api/members", {}, "t1"))["members"]).size(), 2u);
    // A plain member reads the list and changes nothing.
    EXPECT_FALSE(readFlag(ok(api.get("/api/members", {}, "t2"))["can_edit"]));
    EXPECT_EQ(status(api.post("/api/members", JSON::object({{"email", "dee@x.io"}}), "t2")), 403);
}

TEST_F(SpaceTabService, LeavingMovesTheAccountToItsPersonalSpace) {
    API api;
    // Makes t2 the current space first, so that leaving it has to move the account somewhere else.
    ok(api.post("/api/workspaces/switch", JSON::object({{"id", "t2"}})));
    EXPECT_EQ(ok(api.get("/api/me"))["workspace"]["id"].text(), "t2");
    ok(api.post("/api/workspaces/leave", JSON::object({{"id", "t2"}})));
    const JSON me = ok(api.get("/api/me"));
    EXPECT_EQ(me["workspace"]["id"].text(), me["personal"].text());
    // After leaving, t2 answers 404 to this account, while the personal space can't be left at all
    // and answers 400.
    EXPECT_EQ(status(api.post("/api/workspaces/leave", JSON::object({{"id", "t2"}}))), 404);
    EXPECT_EQ(status(api.post("/api/workspaces/leave", JSON::object({{"id", me["personal"].text()}}))), 400);
}

TEST_F(SpaceTabService, TheSpacesDictionaryKeepsDuplicatesAndLeavesTheDevicesAlone) {
    API api;
    // The empty space argument addresses the device's own dictionary; the calls with "t1" address
    // the space's.
    ok(api.post("/api/lexicon", SpaceDictionary::addWordBody("Device"), {}));
    ok(api.post("/api/lexicon", SpaceDictionary::addWordBody("Anna"), "t1"));
    ok(api.post("/api/lexicon", SpaceDictionary::addWordBody("Anna"), "t1"));
    ok(api.post("/api/lexicon", SpaceDictionary::addCorrectionBody("tess", "Tesquaar"), "t1"));
    JSON reply = ok(api.post("/api/lexicon", SpaceDictionary::addCorrectionBody("tess", "Tess"), "t1"));
    // Both copies of "Anna" stay. The parentheses keep the macro from splitting the list at its
    // comma.
    EXPECT_EQ(SpaceDictionary::wordsOf(reply), (QStringList{"Anna", "Anna"}));
    EXPECT_EQ(SpaceDictionary::correctionsOf(reply).size(), 2);
    // Removing a word takes out one copy, so two become one.
    reply = ok(api.post("/api/lexicon", SpaceDictionary::removeWordBody("Anna"), "t1"));
    EXPECT_EQ(SpaceDictionary::wordsOf(reply), (QStringList{"Anna"}));
    // Of two corrections for the same heard word the older goes: "Tesquaar" was added first, so
    // "Tess" remains.
    reply = ok(api.post("/api/lexicon", SpaceDictionary::removeCorrectionBody("tess"), "t1"));
    ASSERT_EQ(SpaceDictionary::correctionsOf(reply).size(), 1);
    EXPECT_EQ(SpaceDictionary::correctionsOf(reply)[0].meant.toStdString(), "Tess");
    EXPECT_EQ(readTexts(ok(api.get("/api/lexicon"))["words"]), QStringList{"Device"});
    EXPECT_EQ(status(api.get("/api/lexicon", {}, "elsewhere")), 404);
}

TEST_F(SpaceTabService, TheReportsChannelsAndPreview) {
    API api;
    // Without the Slack connection the space starts with, there are no channels to pick.
    ok(api.del("/api/connectors/slack", "t1"));
    EXPECT_EQ(status(api.get("/api/report/channels", {}, "t1")), 409);
    EXPECT_FALSE(readFlag(ok(api.get("/api/settings", {}, "t1"))["slack"]));
    // The connection and one channel are written straight into the database, so no real Slack
    // account is involved.
    ASSERT_TRUE(service->database().exec(
        "INSERT INTO connections (kind, account, space) VALUES ('slack', 'local', 't1')"));
    ASSERT_TRUE(service->database().exec(
        "INSERT INTO report_channels (space, id, name) VALUES ('t1', 'C1', 'general')"));
    EXPECT_TRUE(readFlag(ok(api.get("/api/settings", {}, "t1"))["slack"]));
    EXPECT_EQ(readList(ok(api.get("/api/report/channels", {}, "t1"))["channels"]).size(), 1u);
    // A body without a channel makes the service add one named "daily" and pick it, which takes
    // the list from one to two.
    JSON picked = ok(api.post("/api/report/channel", JSON(JSONObject()), "t1"));
    EXPECT_EQ(picked["channel"]["name"].text(), "daily");
    EXPECT_EQ(readList(ok(api.get("/api/report/channels", {}, "t1"))["channels"]).size(), 2u);
    picked = ok(api.post("/api/report/channel", JSON::object({{"channel", "C1"}}), "t1"));
    EXPECT_EQ(picked["channel"]["name"].text(), "general");
    const JSON settings = ok(api.get("/api/settings", {}, "t1"))["settings"];
    // The settings follow the latest pick, so C1 has replaced "daily".
    EXPECT_EQ(settings["reportChannel"].text(), "C1");
    EXPECT_EQ(settings["reportChannelName"].text(), "general");
    EXPECT_EQ(status(api.post("/api/report/channel", JSON::object({{"channel", "C404"}}), "t1")), 404);

    // The values are sent as strings under snake_case keys and read back under camelCase ones:
    // report_hour "7" returns as reportHour.
    ok(api.put("/api/settings", JSON::object({{"report_on", "1"}, {"report_hour", "7"}}), "t1"));
    const JSON saved = ok(api.get("/api/settings", {}, "t1"))["settings"];
    EXPECT_TRUE(readFlag(saved["reportOn"]));
    EXPECT_EQ(saved["reportHour"].text(), "7");
    const JSON preview = ok(api.get("/api/report/preview", {}, "t1"));
    EXPECT_FALSE(readList(preview["lines"]).empty());
    ASSERT_EQ(readList(preview["products"]).size(), 1u);
    EXPECT_TRUE(readFlag(readList(preview["products"])[0]["ok"]));
}
