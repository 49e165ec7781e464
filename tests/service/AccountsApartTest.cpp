// Two accounts on one stand-in service, the local one (A) and a new address (B): whatever id B sends, it
// reaches nothing of A's outside their shared spaces; what a team space holds is its members' alike, and
// what an account keeps for itself (chats, events, summaries it has yet to read) stays its own.

#include "service/Database.h"
#include "service/RoutedServer.h"
#include "service/ServiceApp.h"
#include "support/ServiceAppSetup.h"
#include "tests/service/Http.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

using nolvar::service::Database;
using nolvar::test::receive;
using nolvar::test::Received;
using nolvar::test::signInThroughDoor;

namespace {

QJsonObject objectOf(const std::string& json) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
}

// The payload of a streamed answer's final event.
QJsonObject finalEvent(const std::string& stream) {
    QJsonObject last;
    for (const QByteArray& line : QByteArray::fromStdString(stream).split('\n'))
        if (line.startsWith("data: {"))
            last = QJsonDocument::fromJson(line.mid(6)).object();
    return last;
}

QStringList valuesOf(const QJsonArray& list, const char* key) {
    QStringList out;
    for (const auto& item : list)
        out << item.toObject()[key].toString();
    return out;
}

class AccountsApartTest : public nolvar::test::ServiceAppSetup {
protected:
    void SetUp() override {
        ServiceAppSetup::SetUp();
        a = {{"Authorization", "Bearer " + m_token}};
    }

    // One request of a signed-in device, naming a space when `space` is not empty.
    Received call(httplib::Headers as, const std::string& method, const std::string& path,
                  const std::string& body = {}, const std::string& space = {}) {
        if (!space.empty())
            as.emplace("X-Nolvar-Space", space);
        return receive(m_app->port(), method, path, body, as);
    }
    const QJsonObject json(const httplib::Headers& as, const std::string& method, const std::string& path,
                           const std::string& body = {}, const std::string& space = {}) {
        return objectOf(call(as, method, path, body, space).body());
    }

    std::string scalar(const std::string& sql, const std::vector<Database::Value>& params = {}) {
        const auto rows = m_app->database().query(sql, params);
        return rows && !rows->empty() ? Database::text(rows->front()[0]) : std::string("<none>");
    }

    // Every row of every table: what a refused request leaves as it was.
    std::vector<std::string> snapshot() {
        auto& db = m_app->database();
        std::vector<std::string> rows;
        for (const auto& table : db.query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")
                                     .value_or(std::vector<Database::Row>{})) {
            const std::string name = Database::text(table[0]);
            for (const auto& row :
                 db.query("SELECT * FROM \"" + name + "\"").value_or(std::vector<Database::Row>{})) {
                std::string line = name + ":";
                for (const auto& value : row)
                    line += Database::text(value) + "|";
                rows.push_back(line);
            }
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // A row of one of the snapshots that the other lacks; empty when they hold the same rows.
    static std::string changed(const std::vector<std::string>& before,
                               const std::vector<std::string>& after) {
        std::vector<std::string> apart;
        std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                      std::back_inserter(apart));
        return apart.empty() ? std::string() : apart.front();
    }

    // Starts the service again on a state file of an earlier shape, as `statements` make it.
    void restartOn(std::initializer_list<const char*> statements) {
        m_app.reset();
        const std::string path = m_dir.filePath("state.db").toStdString();
        ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
        {
            std::string error;
            auto old = Database::open(path, error);
            ASSERT_TRUE(old) << error;
            for (const char* statement : statements)
                ASSERT_TRUE(old->exec(statement)) << statement << ": " << old->lastError();
        }
        startApp();
    }

    httplib::Headers a;
};

// A request of B's naming one of A's objects.
struct Probe {
    std::string method;
    std::string route; // the route the path takes, as registered
    std::string path;
    std::string body = {};
    std::string space = "personal-local"; // the space A's object lies in, which one try names
    bool alsoUnnamed = true;              // also tried naming no space (else B's own would answer)
    std::string type = {};                // a Content-Type other than JSON's
};

// The routes with a parameter that names no object of an account or a space.
const std::map<std::string, std::string> notOwned = {
    {"GET /app/connect/([^/]+)", "the browser's consent page of a connector kind"},
    {"POST /app/connect/([^/]+)", "the consent's answer, found by the grant's secret state"},
    {"POST /api/connectors/([^/]+)/finish", "a connector kind; the grant is looked up with the caller"},
    {"GET /s/([A-Za-z0-9_-]+)", "a share link's key, which opens what was shared by it alone"},
};

// Every route that takes an id answers B's request for A's object with 404 and changes nothing, whether B
// names A's space or none; A still reaches it. A route added later fails here until it joins the table.
TEST_F(AccountsApartTest, EveryRouteThatTakesAnIdKeepsAnotherAccountsObjectsOutOfReach) {
    // What A has beside the samples: links, pictures, undo steps, a team, a space's integrations.
    auto& db = m_app->database();
    const auto typed = [&](const char* type) {
        httplib::Headers as = a;
        as.emplace("Content-Type", type);
        return as;
    };
    ASSERT_EQ(
        call(a, "POST", "/api/brain/welcome/share", R"({"visibility":"private","expires":"never"})").status,
        200);
    ASSERT_EQ(
        call(a, "POST", "/api/chats/welcome-chat/share", R"({"visibility":"private","expires":"never"})")
            .status,
        200);
    ASSERT_EQ(call(typed("image/png"), "PUT", "/api/brain/welcome/picture", "picture").status, 200);
    const std::string jpeg = "\xFF\xD8\xFF\xE0 a picture";
    const QString avatar = json(typed("image/jpeg"), "PUT", "/api/media/avatar", jpeg)["src"].toString();
    ASSERT_TRUE(avatar.startsWith("/api/pictures/"));
    ASSERT_EQ(call(typed("image/jpeg"), "PUT", "/api/media/logo", jpeg, "personal-local").status, 200);
    const std::string event = scalar("SELECT id FROM events WHERE account = 'local' ORDER BY rowid");
    const std::string gone = scalar("SELECT id FROM events WHERE account = 'local' ORDER BY rowid DESC");
    const std::string eventUndo =
        json(a, "DELETE", "/api/events/" + gone)["undo_id"].toString().toStdString();
    const std::string taskUndo =
        json(a, "DELETE", "/api/tasks/seed-task-4")["undo_id"].toString().toStdString();
    const QString card = json(a, "GET", "/api/brain/weekly-sync/cards")["cards"][0]["id"].toString();
    const std::string cardUndo =
        json(
            a, "POST", "/api/ask/card",
            QJsonDocument(QJsonObject{{"id", card}, {"action", "confirm"}}).toJson().toStdString())["undo_id"]
            .toString()
            .toStdString();
    ASSERT_FALSE(eventUndo.empty() || taskUndo.empty() || cardUndo.empty());
    ASSERT_TRUE(db.exec("INSERT INTO workspaces (id, name, kind) VALUES ('team-a', 'Studio', 'team')"));
    ASSERT_TRUE(
        db.exec("INSERT INTO members (workspace, account, role) VALUES ('team-a', 'local', 'owner')"));
    ASSERT_EQ(call(a, "GET", "/api/rooms", {}, "personal-local").status, 200); // the space's first rows
    const std::string room = scalar("SELECT id FROM chat_rooms WHERE space = 'personal-local'");
    const std::string follow = scalar("SELECT id FROM design_follows WHERE space = 'personal-local'");
    const std::string project = scalar("SELECT id FROM agent_projects WHERE space = 'personal-local'");
    const std::string device = scalar("SELECT rowid FROM tokens WHERE account = 'local'");

    const httplib::Headers b = signInThroughDoor(m_app->port(), "bea@example.com");
    ASSERT_NE(json(b, "GET", "/api/me")["account"]["id"].toString(), "local");

    const std::string entry = R"(/api/brain/([^/]+))";
    const std::string chat = R"(/api/chats/([^/]+))";
    const std::string jsonShare = R"({"visibility":"public","expires":"never"})";
    const std::vector<Probe> probes = {
        {"GET", entry, "/api/brain/welcome"},
        {"PATCH", entry, "/api/brain/welcome", R"({"title":"Taken"})"},
        {"DELETE", entry, "/api/brain/welcome"},
        {"POST", entry + "/summarize", "/api/brain/weekly-sync/summarize"},
        {"POST", entry + "/archive", "/api/brain/welcome/archive"},
        {"POST", entry + "/unarchive", "/api/brain/old-offsite/unarchive"},
        {"POST", entry + "/share", "/api/brain/welcome/share", jsonShare},
        {"DELETE", entry + "/share", "/api/brain/welcome/share"},
        {"POST", entry + "/replace", "/api/brain/welcome/replace", R"({"find":"Brain","replace":"Taken"})"},
        {"GET", entry + "/cards", "/api/brain/weekly-sync/cards"},
        {"GET", entry + "/export", "/api/brain/welcome/export?format=md"},
        {"PUT", entry + "/picture", "/api/brain/welcome/picture", "another", "personal-local", true,
         "image/png"},
        {"GET", entry + "/picture", "/api/brain/welcome/picture"},
        {"GET", chat, "/api/chats/welcome-chat"},
        {"PATCH", chat, "/api/chats/welcome-chat", R"({"title":"Taken"})"},
        {"DELETE", chat, "/api/chats/welcome-chat"},
        {"GET", chat + "/share", "/api/chats/welcome-chat/share"},
        {"POST", chat + "/share", "/api/chats/welcome-chat/share", jsonShare},
        {"DELETE", chat + "/share", "/api/chats/welcome-chat/share"},
        {"PATCH", R"(/api/tasks/([^/]+))", "/api/tasks/seed-task-1", R"({"done":true})"},
        {"DELETE", R"(/api/tasks/([^/]+))", "/api/tasks/seed-task-1"},
        {"PATCH", R"(/api/people/([^/]+))", "/api/people/seed-person-1", R"({"name":"Taken"})"},
        {"DELETE", R"(/api/people/([^/]+))", "/api/people/seed-person-1"},
        {"PATCH", R"(/api/events/([^/]+))", "/api/events/" + event, R"({"title":"Taken"})"},
        {"DELETE", R"(/api/events/([^/]+))", "/api/events/" + event},
        {"POST", R"(/api/undo/(event-[^/]+))", "/api/undo/" + eventUndo},
        {"POST", R"(/api/undo/((?:task|person)-[^/]+))", "/api/undo/" + taskUndo},
        {"POST", R"(/api/undo/([^/]+))", "/api/undo/" + cardUndo},
        {"PATCH", R"(/api/routines/([^/]+))", "/api/routines/rt-monday", R"({"paused":true})"},
        {"DELETE", R"(/api/routines/([^/]+))", "/api/routines/rt-monday"},
        {"PATCH", R"(/api/members/([^/]+))", "/api/members/local", R"({"role":"member"})", "team-a"},
        {"DELETE", R"(/api/members/([^/]+))", "/api/members/local", {}, "team-a"},
        {"PUT", R"(/api/media/([^/]+))", "/api/media/logo", jpeg, "personal-local", false, "image/jpeg"},
        {"DELETE", R"(/api/media/([^/]+))", "/api/media/logo", {}, "personal-local", false},
        {"GET", R"(/api/pictures/([^/]+))", avatar.toStdString()},
        {"DELETE", R"(/api/auth/passkeys/([^/]+))", "/api/auth/passkeys/pk-local-1"},
        {"DELETE", R"(/api/devices/([^/]+))", "/api/devices/" + device},
        {"PUT", R"(/api/connectors/([^/]+))", "/api/connectors/notion", R"({"token":"t","workspace":"w"})"},
        {"DELETE", R"(/api/connectors/([^/]+))", "/api/connectors/slack"},
        {"POST",
         R"(/api/connectors/([^/]+)/start)",
         "/api/connectors/slack/start",
         {},
         "personal-local",
         false},
        {"DELETE", R"(/api/connectors/figma/follows/([^/]+))", "/api/connectors/figma/follows/" + follow},
        {"PATCH", R"(/api/rooms/([^/]+))", "/api/rooms/" + room, R"({"allowed":false})"},
        {"PATCH", R"(/api/projects/([^/]+))", "/api/projects/" + project, R"({"name":"Taken"})"},
        {"DELETE", R"(/api/projects/([^/]+))", "/api/projects/" + project},
        {"POST", R"(/api/projects/([^/]+)/key)", "/api/projects/" + project + "/key"},
        // Ids sent in a body.
        {"POST", "/api/ask", "/api/ask", R"({"question":"Hello?","chat":"welcome-chat"})"},
        {"POST", "/api/ask/card", "/api/ask/card", R"({"id":"any","action":"cancel","chat":"welcome-chat"})"},
        {"POST", "/api/workspaces/switch", "/api/workspaces/switch", R"({"id":"team-a"})"},
        {"POST", "/api/workspaces/leave", "/api/workspaces/leave", R"({"id":"team-a"})", "team-a"},
    };

    const auto& routes = m_app->server().routes();
    std::set<std::string> tabled;
    for (const Probe& probe : probes)
        tabled.insert(probe.method + " " + probe.route);
    for (const auto& route : routes) {
        const std::string key = route.method + " " + route.pattern;
        if (route.pattern.find('(') != std::string::npos) {
            EXPECT_TRUE(tabled.count(key) || notOwned.count(key)) << key << " is in neither table";
        }
    }

    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.method + " " + probe.path);
        // The path takes the route the row names: the first of its method that matches.
        const std::string path = probe.path.substr(0, probe.path.find('?'));
        const auto taken = std::find_if(routes.begin(), routes.end(), [&](const auto& route) {
            return route.method == probe.method && std::regex_match(path, std::regex(route.pattern));
        });
        ASSERT_NE(taken, routes.end());
        EXPECT_EQ(taken->pattern, probe.route);

        httplib::Headers as = b;
        if (!probe.type.empty())
            as.emplace("Content-Type", probe.type);
        for (const std::string& space : {std::string(), probe.space}) {
            if (space.empty() && !probe.alsoUnnamed)
                continue;
            SCOPED_TRACE("naming the space \"" + space + "\"");
            const auto before = snapshot();
            const Received got = call(as, probe.method, probe.path, probe.body, space);
            EXPECT_EQ(got.status, 404) << got.body();
            const std::string row = changed(before, snapshot());
            EXPECT_TRUE(row.empty()) << "changed: " << row;
        }
    }
    // A reaches them all still.
    for (const Probe& probe : probes)
        if (probe.method == "GET") {
            EXPECT_EQ(call(a, "GET", probe.path, {}, probe.space).status, 200) << probe.path;
        }
}

// A team space that both accounts are in: what the space holds (entries, tasks, projects) both see; what
// each keeps for itself (its personal space, its chats) stays its own.
TEST_F(AccountsApartTest, ATeamSpaceIsBothMembersAndEachAccountsOwnStaysItsOwn) {
    const std::string team = json(a, "POST", "/api/workspaces", R"({"name":"Studio"})")["workspace"]["id"]
                                 .toString()
                                 .toStdString();
    ASSERT_FALSE(team.empty());
    ASSERT_EQ(call(a, "POST", "/api/members", R"({"email":"bea@example.com"})", team).status, 200);
    const httplib::Headers b = signInThroughDoor(m_app->port(), "bea@example.com");
    ASSERT_EQ(json(b, "GET", "/api/me")["workspace"]["id"].toString().toStdString(), team);

    const auto keep = [&](const char* body, const std::string& space) {
        return json(a, "POST", "/api/brain", body, space)["memory"]["id"].toString().toStdString();
    };
    const std::string plan =
        keep(R"({"kind":"note","title":"Team plan","summary":"The plan.","project":"Launch"})", team);
    const std::string diary = keep(
        R"({"kind":"note","title":"My diary","summary":"Mine.","project":"Diary","space":"personal"})", team);
    ASSERT_FALSE(plan.empty() || diary.empty());
    ASSERT_EQ(call(a, "POST", "/api/ask", R"({"question":"Team question"})").status, 200);
    const std::string asked = scalar("SELECT id FROM chats WHERE title = 'Team question'");
    ASSERT_EQ(call(a, "POST", "/api/tasks", R"({"title":"Team task"})").status, 200);

    // The space's: the entry with who kept it, its task, its project.
    EXPECT_EQ(valuesOf(json(b, "GET", "/api/brain")["memories"].toArray(), "title"),
              QStringList{"Team plan"});
    const QJsonObject page = json(b, "GET", "/api/brain/" + plan);
    EXPECT_EQ(page["memory"]["title"].toString(), "Team plan");
    EXPECT_EQ(page["author"].toString(), "Local User");
    EXPECT_FALSE(page["mine"].toBool());
    EXPECT_TRUE(json(a, "GET", "/api/brain/" + plan)["mine"].toBool());
    EXPECT_TRUE(valuesOf(page["related"].toArray(), "id").isEmpty())
        << "A's own entries are not related to B";
    EXPECT_TRUE(valuesOf(json(b, "GET", "/api/tasks")["tasks"].toArray(), "title").contains("Team task"));
    EXPECT_EQ(valuesOf(json(b, "GET", "/api/brain/projects")["projects"].toArray(), "name"),
              QStringList{"Launch"});
    // Only its keeper moves an entry out of the space.
    EXPECT_EQ(call(b, "PATCH", "/api/brain/" + plan, R"({"space":"personal"})").status, 403);
    EXPECT_EQ(scalar("SELECT workspace_id FROM brain WHERE id = ?", {plan}), team);

    // A's own: its personal entries and their brief, its chat in the team.
    EXPECT_EQ(call(b, "GET", "/api/brain/" + diary).status, 404);
    EXPECT_TRUE(json(b, "GET", "/api/brain/brief?project=Launch")["briefs"].toArray().isEmpty());
    EXPECT_FALSE(valuesOf(json(b, "GET", "/api/chats")["chats"].toArray(), "id")
                     .contains(QString::fromStdString(asked)));
    EXPECT_EQ(call(b, "GET", "/api/chats/" + asked).status, 404);
    EXPECT_TRUE(valuesOf(json(a, "GET", "/api/chats")["chats"].toArray(), "id")
                    .contains(QString::fromStdString(asked)));

    // An answer's sources are what B's Brain lists; an entry B cannot reach lends no title to a question.
    const QJsonObject sourced =
        finalEvent(call(b, "POST", "/api/ask", R"({"question":"Show me sources"})").body());
    EXPECT_EQ(valuesOf(sourced["sources"].toArray(), "title"), QStringList{"Team plan"});
    const QJsonObject about = finalEvent(
        call(b, "POST", "/api/ask", R"({"question":"And this?","about":")" + diary + R"("})").body());
    const std::string chat = about["chat"]["id"].toString().toStdString();
    EXPECT_EQ(
        scalar("SELECT message FROM chat_messages WHERE chat = ? AND position = 0", {chat}).find("My diary"),
        std::string::npos);
}

// A new chat may come named by the app, which holds the name from its first question on: a UUID in its
// plain form, made once for the account that sent it and the same chat each time a question comes with it.
// Another account naming it reaches nothing, and a name of another form makes nothing.
TEST_F(AccountsApartTest, ANewChatNamedByTheAppIsMadeOnceAndIsItsAccountsOwn) {
    const httplib::Headers b = signInThroughDoor(m_app->port(), "bea@example.com");
    const std::string id = "3f2b8c1e-4d5a-4e6f-8a9b-0c1d2e3f4a5b";
    const auto ask = [&](const httplib::Headers& as, const std::string& chat, const std::string& question) {
        return call(as, "POST", "/api/ask",
                    R"({"question":")" + question + R"(","chat":")" + chat + R"(","new":true})");
    };
    const Received first = ask(a, id, "First");
    ASSERT_EQ(first.status, 200) << first.body();
    EXPECT_EQ(finalEvent(first.body())["chat"].toObject()["id"].toString().toStdString(), id);
    ASSERT_EQ(ask(a, id, "Second").status, 200);
    EXPECT_EQ(scalar("SELECT count(*) FROM chats WHERE id = ?", {id}), "1");
    EXPECT_EQ(scalar("SELECT count(*) FROM chat_messages WHERE chat = ?", {id}), "4");
    EXPECT_EQ(scalar("SELECT title FROM chats WHERE id = ?", {id}), "First");

    const auto before = snapshot();
    EXPECT_EQ(ask(b, id, "Mine now").status, 404);
    for (const std::string odd :
         {"welcome-chat", "3F2B8C1E-4D5A-4E6F-8A9B-0C1D2E3F4A5B", "{3f2b8c1e-4d5a-4e6f-8a9b-0c1d2e3f4a5b}",
          "3f2b8c1e4d5a4e6f8a9b0c1d2e3f4a5b"})
        EXPECT_EQ(ask(a, odd, "Odd").status, 400) << odd;
    EXPECT_EQ(snapshot(), before);
}

// A séance's summary falls due while its keeper is away: another account's reading writes nothing of it; the
// keeper's reading writes it, and its action points become tasks of the entry's own space, not of the
// workspace the keeper happens to be in.
TEST_F(AccountsApartTest, DueSummariesAreWrittenForTheirReadersAndTheirTasksGoWithTheEntry) {
    const httplib::Headers b = signInThroughDoor(m_app->port(), "bea@example.com");
    const std::string team = json(a, "POST", "/api/workspaces", R"({"name":"Studio"})")["workspace"]["id"]
                                 .toString()
                                 .toStdString();
    ASSERT_FALSE(team.empty());
    const QJsonObject seance{{"kind", "seance"},
                             {"title", "Call"},
                             {"space", "personal"},
                             {"transcript", "00:01 Ann: I will send the deck\n00:02 Cy: I'll book the room\n"
                                            "00:03 Bob: We agree on Friday"}};
    const std::string id =
        json(a, "POST", "/api/brain", QJsonDocument(seance).toJson().toStdString())["memory"]["id"]
            .toString()
            .toStdString();
    ASSERT_EQ(scalar("SELECT workspace_id FROM brain WHERE id = ?", {id}), "personal-local");
    ASSERT_TRUE(m_app->database().exec("UPDATE brain SET summary_due = 0 WHERE id = ?", {id}));

    for (const char* path : {"/api/brain", "/api/brain/gathered"})
        EXPECT_EQ(call(b, "GET", path).status, 200);
    EXPECT_EQ(scalar("SELECT summary_state FROM brain WHERE id = ?", {id}), "pending");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tasks WHERE memory_id = ?", {id}), "0");

    ASSERT_EQ(call(a, "GET", "/api/brain").status, 200);
    EXPECT_EQ(scalar("SELECT summary_state FROM brain WHERE id = ?", {id}), "ready");
    EXPECT_EQ(scalar("SELECT workspace FROM tasks WHERE memory_id = ?", {id}), "personal-local");
    // The other point's follow-up card makes its task there too.
    const QJsonArray cards = json(a, "GET", "/api/brain/" + id + "/cards")["cards"].toArray();
    ASSERT_EQ(cards.size(), 1);
    const QJsonObject confirm{{"id", cards[0]["id"]}, {"action", "confirm"}};
    ASSERT_EQ(call(a, "POST", "/api/ask/card", QJsonDocument(confirm).toJson().toStdString()).status, 200);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tasks WHERE memory_id = ? AND workspace = 'personal-local'", {id}),
              "2");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tasks WHERE workspace = ?", {team}), "0");
}

// A state file from before accounts were kept apart opens with what it held the local account's own.
TEST_F(AccountsApartTest, AnEarlierStateFileKeepsItsRowsTheLocalAccounts) {
    ASSERT_NO_FATAL_FAILURE(restartOn(
        {"CREATE TABLE projects (name TEXT PRIMARY KEY)", "INSERT INTO projects (name) VALUES ('Legacy')",
         "CREATE TABLE chats (id TEXT PRIMARY KEY, workspace TEXT NOT NULL, title TEXT NOT NULL, snippet "
         "TEXT NOT NULL DEFAULT '', updated_at TEXT NOT NULL DEFAULT '2026-01-01T00:00:00.000Z')",
         "INSERT INTO chats (id, workspace, title) VALUES ('old-chat', 'personal-local', 'Old chat')",
         "CREATE TABLE brain (id TEXT PRIMARY KEY, title TEXT NOT NULL, text TEXT NOT NULL)",
         "INSERT INTO brain (id, title, text) VALUES ('old-entry', 'Old entry', 'Kept long ago.')"}));
    a = {{"Authorization", "Bearer " + m_token}};
    const httplib::Headers b = signInThroughDoor(m_app->port(), "bea@example.com");

    EXPECT_TRUE(
        valuesOf(json(a, "GET", "/api/brain/projects")["projects"].toArray(), "name").contains("Legacy"));
    EXPECT_TRUE(valuesOf(json(a, "GET", "/api/chats")["chats"].toArray(), "id").contains("old-chat"));
    EXPECT_TRUE(json(a, "GET", "/api/brain/old-entry")["mine"].toBool());
    EXPECT_TRUE(json(b, "GET", "/api/brain/projects")["projects"].toArray().isEmpty());
    EXPECT_EQ(call(b, "GET", "/api/chats/old-chat").status, 404);
    EXPECT_EQ(call(b, "GET", "/api/brain/old-entry").status, 404);
}

// A state file of the service from before chats and entries recorded their account, as it wrote it, with
// two accounts: each chat and entry goes to the account whose space holds it (a team space's to its owner),
// and only one whose space has nobody in it to the local account.
TEST_F(AccountsApartTest, AnEarlierStateFileGivesEachAccountItsOwnChatsAndEntries) {
    ASSERT_NO_FATAL_FAILURE(restartOn({
        "CREATE TABLE accounts (id TEXT PRIMARY KEY, email TEXT NOT NULL, name TEXT NOT NULL, "
        "pronouns "
        "TEXT NOT NULL DEFAULT '', craft TEXT NOT NULL DEFAULT '', improve INTEGER NOT NULL DEFAULT "
        "0, "
        "show_model INTEGER NOT NULL DEFAULT 0, analytics TEXT NOT NULL DEFAULT '', workspace TEXT "
        "NOT "
        "NULL, active INTEGER NOT NULL DEFAULT 1)",
        "CREATE TABLE workspaces (id TEXT PRIMARY KEY, name TEXT NOT NULL, handle TEXT NOT NULL "
        "DEFAULT "
        "'', kind TEXT NOT NULL DEFAULT 'team')",
        "CREATE TABLE members (workspace TEXT NOT NULL, account TEXT NOT NULL, role TEXT NOT NULL "
        "DEFAULT 'member', PRIMARY KEY (workspace, account))",
        "CREATE TABLE chats (id TEXT PRIMARY KEY, workspace TEXT NOT NULL, title TEXT NOT NULL, "
        "snippet "
        "TEXT NOT NULL DEFAULT '', updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', "
        "'now')))",
        "CREATE TABLE chat_messages (chat TEXT NOT NULL, position INTEGER NOT NULL, message TEXT NOT "
        "NULL, PRIMARY KEY (chat, position))",
        "CREATE TABLE brain (id TEXT PRIMARY KEY, title TEXT NOT NULL, text TEXT NOT NULL, kind TEXT "
        "NOT "
        "NULL DEFAULT 'note', meeting_date TEXT NOT NULL DEFAULT '', project TEXT NOT NULL DEFAULT "
        "'', "
        "summary TEXT NOT NULL DEFAULT '', summary_state TEXT NOT NULL DEFAULT '', summary_due "
        "INTEGER "
        "NOT NULL DEFAULT 0, created_at TEXT NOT NULL DEFAULT '', archived_at TEXT NOT NULL DEFAULT "
        "'', "
        "workspace_id TEXT NOT NULL DEFAULT 'personal-local', labels TEXT NOT NULL DEFAULT '[]', "
        "source "
        "TEXT NOT NULL DEFAULT '', source_place TEXT NOT NULL DEFAULT '')",
        "INSERT INTO accounts (id, email, name, workspace) VALUES ('local', 'you@nolvar.local', "
        "'Local "
        "User', 'personal-local'), ('acct-bea', 'bea@example.com', 'bea', 'personal-acct-bea')",
        "INSERT INTO workspaces (id, name, kind) VALUES ('personal-local', 'Personal', 'personal'), "
        "('personal-acct-bea', 'Personal', 'personal'), ('ws-studio', 'Studio', 'team')",
        "INSERT INTO members (workspace, account, role) VALUES ('personal-local', 'local', 'owner'), "
        "('personal-acct-bea', 'acct-bea', 'owner'), ('ws-studio', 'local', 'member'), ('ws-studio', "
        "'acct-bea', 'owner')",
        "INSERT INTO chats (id, workspace, title) VALUES ('local-chat', 'personal-local', 'Mine'), "
        "('bea-chat', 'personal-acct-bea', 'Bea''s'), ('studio-chat', 'ws-studio', 'Studio'), "
        "('stray-chat', 'ws-gone', 'Stray')",
        "INSERT INTO chat_messages (chat, position, message) VALUES ('bea-chat', 0, "
        "'{\"role\":\"u\",\"text\":\"Bea asks\"}')",
        "INSERT INTO brain (id, title, text, workspace_id, created_at) VALUES ('local-entry', "
        "'Mine', "
        "'A.', 'personal-local', '2026-01-02T00:00:00Z'), ('bea-entry', 'Bea''s', 'B.', "
        "'personal-acct-bea', '2026-01-02T00:00:00Z'), ('studio-entry', 'Studio', 'S.', 'ws-studio', "
        "'2026-01-02T00:00:00Z'), ('stray-entry', 'Stray', 'X.', 'ws-gone', '2026-01-02T00:00:00Z')",
    }));
    a = {{"Authorization", "Bearer " + m_token}};
    const httplib::Headers b = signInThroughDoor(m_app->port(), "bea@example.com");
    ASSERT_EQ(json(b, "GET", "/api/me")["account"]["id"].toString(), "acct-bea");

    const std::pair<const char*, const char*> kept[] = {
        {"SELECT account FROM chats WHERE id = 'local-chat'", "local"},
        {"SELECT account FROM chats WHERE id = 'bea-chat'", "acct-bea"},
        {"SELECT account FROM chats WHERE id = 'studio-chat'", "acct-bea"},
        {"SELECT account FROM chats WHERE id = 'stray-chat'", "local"},
        {"SELECT account FROM brain WHERE id = 'local-entry'", "local"},
        {"SELECT account FROM brain WHERE id = 'bea-entry'", "acct-bea"},
        {"SELECT account FROM brain WHERE id = 'studio-entry'", "acct-bea"},
        {"SELECT account FROM brain WHERE id = 'stray-entry'", "local"},
    };
    for (const auto& [sql, account] : kept)
        EXPECT_EQ(scalar(sql), account) << sql;

    // B's chat is in B's list and opens with its messages; A reaches it no more than before.
    EXPECT_TRUE(valuesOf(json(b, "GET", "/api/chats")["chats"].toArray(), "id").contains("bea-chat"));
    EXPECT_EQ(json(b, "GET", "/api/chats/bea-chat")["chat"]["msgs"][0]["text"].toString(), "Bea asks");
    EXPECT_EQ(call(a, "GET", "/api/chats/bea-chat").status, 404);
    EXPECT_TRUE(valuesOf(json(a, "GET", "/api/chats")["chats"].toArray(), "id").contains("local-chat"));
    // B keeps its entries: they are B's own, and B moves them.
    EXPECT_TRUE(json(b, "GET", "/api/brain/bea-entry")["mine"].toBool());
    EXPECT_EQ(call(b, "PATCH", "/api/brain/studio-entry", R"({"space":"personal"})").status, 200);
    EXPECT_EQ(scalar("SELECT workspace_id FROM brain WHERE id = 'studio-entry'"), "personal-acct-bea");
    EXPECT_TRUE(json(a, "GET", "/api/brain/local-entry")["mine"].toBool());
    EXPECT_EQ(call(a, "GET", "/api/brain/bea-entry").status, 404);
}

} // namespace
