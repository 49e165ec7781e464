// What the stand-in is told stays as it was told: across restarts (samples deleted for good), in what it
// gathers (points whose tasks are done) and in the share links it hands out.

#include "service/Database.h"
#include "service/ServiceApp.h"
#include "support/ServiceAppSetup.h"
#include "tests/service/Http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nolvar::service::Database;
using nolvar::test::receive;
using nolvar::test::Received;
using nolvar::test::signInThroughDoor;

namespace {

class KeptStateTest : public nolvar::test::ServiceAppSetup {
protected:
    static QJsonObject objectOf(const std::string& json) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    }
    static std::string encoded(const QJsonObject& object) {
        return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    }

    httplib::Headers local() const { return {{"Authorization", "Bearer " + m_token}}; }

    Received call(const std::string& method, const std::string& path, const std::string& body = {},
                  const httplib::Headers& as = {}) {
        return receive(m_app->port(), method, path, body, as);
    }
    const QJsonObject json(const std::string& method, const std::string& path, const std::string& body = {}) {
        return objectOf(call(method, path, body, local()).body());
    }

    std::string scalar(const std::string& sql) {
        const auto rows = m_app->database().query(sql);
        return rows && !rows->empty() ? Database::text(rows->front()[0]) : std::string("<none>");
    }

    void restart() {
        m_app.reset();
        startApp();
    }

    QStringList gatheredTasks() {
        QStringList tasks;
        for (const QJsonValue& action : json("GET", "/api/brain/gathered")["actions"].toArray())
            tasks << action["task"].toString();
        return tasks;
    }

    // The path of a share link, as the browser asks for it.
    std::string pathOf(const QJsonValue& share) {
        const std::string url = share["url"].toString().toStdString();
        EXPECT_EQ(url.rfind(m_app->origin() + "/s/", 0), 0u) << url;
        return url.substr(m_app->origin().size());
    }
};

// A sample the user deletes, with what was kept of it, stays deleted across restarts; the samples are
// written into a state file once.
struct DeletedSample {
    std::string path;    // deletes it
    std::string counted; // counts what is left of it
};

const std::vector<DeletedSample> deletedSamples = {
    {"/api/brain/weekly-sync", "SELECT (SELECT COUNT(*) FROM brain WHERE id = 'weekly-sync') + (SELECT "
                               "COUNT(*) FROM brain_points WHERE "
                               "memory_id = 'weekly-sync')"},
    {"/api/brain/welcome", "SELECT COUNT(*) FROM brain WHERE id = 'welcome'"},
    {"/api/chats/welcome-chat",
     "SELECT (SELECT COUNT(*) FROM chats WHERE id = 'welcome-chat') + (SELECT COUNT(*) FROM chat_messages "
     "WHERE chat = 'welcome-chat')"},
    {"/api/routines/rt-monday", "SELECT COUNT(*) FROM routines WHERE id = 'rt-monday'"},
    {"/api/auth/passkeys/pk-local-1", "SELECT COUNT(*) FROM passkeys WHERE id = 'pk-local-1'"},
    {"/api/connectors/google", "SELECT COUNT(*) FROM calendar_connections"},
};

TEST_F(KeptStateTest, ASampleDeletedForGoodStaysDeletedAfterARestart) {
    // The entry's points are edited first: none of them may come back with it.
    ASSERT_EQ(call("PATCH", "/api/brain/weekly-sync",
                   R"({"action_items":[{"task":"Edited point","owner":"Ann"}]})", local())
                  .status,
              200);
    const std::string events = scalar("SELECT COUNT(*) FROM events");
    for (const DeletedSample& sample : deletedSamples) {
        SCOPED_TRACE(sample.path);
        ASSERT_EQ(call("DELETE", sample.path, {}, local()).status, 200);
        EXPECT_EQ(scalar(sample.counted), "0");
    }
    restart();
    for (const DeletedSample& sample : deletedSamples)
        EXPECT_EQ(scalar(sample.counted), "0") << sample.path << " came back";
    EXPECT_EQ(call("GET", "/api/brain/weekly-sync", {}, local()).status, 404);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM events"), events) << "the sample events were written again";
    // Those not deleted are there still, once.
    EXPECT_EQ(call("GET", "/api/brain/roadmap-review", {}, local()).status, 200);
    EXPECT_EQ(call("GET", "/api/chats/plans-chat", {}, local()).status, 200);
}

// A state file of the service from before the samples were recorded was given them at every start: it keeps
// the ones it has and gets none back that its user deleted.
TEST_F(KeptStateTest, AnEarlierStateFileKeepsItsSamplesAsTheyAre) {
    ASSERT_EQ(call("DELETE", "/api/brain/reading-list", {}, local()).status, 200);
    ASSERT_EQ(call("DELETE", "/api/routines/rt-friday", {}, local()).status, 200);
    const std::string brain = scalar("SELECT COUNT(*) FROM brain");
    const std::string points = scalar("SELECT COUNT(*) FROM brain_points");
    ASSERT_TRUE(m_app->database().exec("DROP TABLE IF EXISTS samples_seeded"));
    restart();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM brain"), brain);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM brain_points"), points);
    EXPECT_EQ(call("GET", "/api/brain/reading-list", {}, local()).status, 404);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM routines WHERE id = 'rt-friday'"), "0");
    EXPECT_EQ(call("GET", "/api/brain/weekly-sync", {}, local()).status, 200);
    // And from then on it is one like any other.
    ASSERT_EQ(call("DELETE", "/api/brain/weekly-sync", {}, local()).status, 200);
    restart();
    EXPECT_EQ(call("GET", "/api/brain/weekly-sync", {}, local()).status, 404);
}

// The gathered action points are the open ones: a point whose task (the one its page ticks) is done is left
// out, and comes back when the task is opened again.
TEST_F(KeptStateTest, TheGatheredActionPointsLeaveOutThoseWhoseTaskIsDone) {
    const QString point = "Send the press kit to the printers";
    ASSERT_TRUE(gatheredTasks().contains(point));
    // Its follow-up card makes the task the page links to the point.
    const QJsonArray cards = json("GET", "/api/brain/weekly-sync/cards")["cards"].toArray();
    QString card;
    for (const QJsonValue& each : cards)
        if (each["title"].toString() == point)
            card = each["id"].toString();
    ASSERT_FALSE(card.isEmpty());
    ASSERT_EQ(call("POST", "/api/ask/card", encoded({{"id", card}, {"action", "confirm"}}), local()).status,
              200);
    QString task;
    for (const QJsonValue& each : json("GET", "/api/brain/weekly-sync")["tasks"].toArray())
        if (each["title"].toString() == point)
            task = each["id"].toString();
    ASSERT_FALSE(task.isEmpty());
    EXPECT_TRUE(gatheredTasks().contains(point)) << "an open task leaves its point open";

    ASSERT_EQ(call("PATCH", "/api/tasks/" + task.toStdString(), R"({"done":true})", local()).status, 200);
    const QStringList open = gatheredTasks();
    EXPECT_FALSE(open.contains(point));
    EXPECT_TRUE(open.contains("Book the launch venue"));

    ASSERT_EQ(call("PATCH", "/api/tasks/" + task.toStdString(), R"({"done":false})", local()).status, 200);
    EXPECT_TRUE(gatheredTasks().contains(point));
}

// A share link of a chat or an entry opens a read-only page of what it shares, its texts escaped, while the
// link lives: a private one only for people in the space, signed in; none once the link is stopped, has
// run out, or what it shared is deleted.
TEST_F(KeptStateTest, AShareLinkOpensAPageWhileItLives) {
    const std::string marked = "<b>Tom & Jerry</b>";
    const std::string escaped = "&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;";
    ASSERT_EQ(call("PATCH", "/api/brain/roadmap-review", encoded({{"title", QString::fromStdString(marked)}}),
                   local())
                  .status,
              200);
    const auto ask = [&](const QString& question) {
        const std::string stream =
            call("POST", "/api/ask", encoded({{"question", question}}), local()).body();
        std::string chat;
        for (const QByteArray& line : QByteArray::fromStdString(stream).split('\n'))
            if (line.startsWith("data: {"))
                chat = QJsonDocument::fromJson(line.mid(6))
                           .object()
                           .value("chat")["id"]
                           .toString()
                           .toStdString();
        EXPECT_FALSE(chat.empty()) << stream;
        return chat;
    };
    const std::string chat = ask(QString::fromStdString(marked));
    ASSERT_FALSE(chat.empty());

    for (const std::string& what : {std::string("/api/brain/roadmap-review"), "/api/chats/" + chat}) {
        SCOPED_TRACE(what);
        const std::string share = what + "/share";
        const std::string path =
            pathOf(json("POST", share, R"({"visibility":"public","expires":"never"})")["share"]);
        const Received page = call("GET", path);
        EXPECT_EQ(page.status, 200);
        EXPECT_EQ(std::string(httplib::detail::get_header_value(page.headers, "Content-Type", 0, "")),
                  "text/html; charset=utf-8");
        EXPECT_NE(page.body().find(escaped), std::string::npos) << page.body();
        EXPECT_EQ(page.body().find(marked), std::string::npos);

        // Private: the people of its space, signed in.
        ASSERT_EQ(call("POST", share, R"({"visibility":"private","expires":"keep"})", local()).status, 200);
        EXPECT_EQ(call("GET", path).status, 403);
        EXPECT_EQ(call("GET", path, {}, signInThroughDoor(m_app->port(), "bea@example.com")).status, 403);
        EXPECT_EQ(call("GET", path, {}, local()).status, 200);

        // Run out.
        ASSERT_EQ(call("POST", share, R"({"visibility":"public","expires":"1"})", local()).status, 200);
        EXPECT_EQ(call("GET", path).status, 200);
        ASSERT_TRUE(m_app->database().exec("UPDATE brain_shares SET expires_at = '2020-01-01T00:00:00Z'"));
        ASSERT_TRUE(m_app->database().exec("UPDATE chat_shares SET expires_at = '2020-01-01T00:00:00Z'"));
        EXPECT_EQ(call("GET", path).status, 404);

        // Stopped.
        ASSERT_EQ(call("POST", share, R"({"visibility":"public","expires":"never"})", local()).status, 200);
        EXPECT_EQ(call("GET", path).status, 200);
        ASSERT_EQ(call("DELETE", share, {}, local()).status, 200);
        EXPECT_EQ(call("GET", path).status, 404);

        // Deleted with what it shared.
        const std::string again =
            pathOf(json("POST", share, R"({"visibility":"public","expires":"never"})")["share"]);
        EXPECT_EQ(call("GET", again).status, 200);
        ASSERT_EQ(call("DELETE", what, {}, local()).status, 200);
        EXPECT_EQ(call("GET", again).status, 404);
    }

    // An entry's transcript shows only when its link shares it.
    const std::string seance =
        json("POST", "/api/brain",
             R"({"kind":"seance","title":"Call","transcript":"00:01 Ann: Quiet words"})")["memory"]["id"]
            .toString()
            .toStdString();
    ASSERT_FALSE(seance.empty());
    const std::string path =
        pathOf(json("POST", "/api/brain/" + seance + "/share",
                    R"({"visibility":"public","expires":"never","transcript":false})")["share"]);
    EXPECT_EQ(call("GET", path).body().find("Quiet words"), std::string::npos);
    ASSERT_EQ(call("POST", "/api/brain/" + seance + "/share",
                   R"({"visibility":"public","expires":"keep","transcript":true})", local())
                  .status,
              200);
    EXPECT_NE(call("GET", path).body().find("Quiet words"), std::string::npos);

    // A chat asked in a team space bea is in. Its private link made there is for the people of the
    // workspace, as its maker was shown; made from the personal workspace, where it reads "Only you, signed
    // in", only the chat's account opens it.
    const std::string personal = json("GET", "/api/me")["workspace"]["id"].toString().toStdString();
    const std::string team =
        json("POST", "/api/workspaces", R"({"name":"Studio"})")["workspace"]["id"].toString().toStdString();
    ASSERT_FALSE(personal.empty() || team.empty());
    httplib::Headers inTeam = local();
    inTeam.emplace("X-Nolvar-Space", team);
    ASSERT_EQ(call("POST", "/api/members", R"({"email":"bea@example.com"})", inTeam).status, 200);
    const httplib::Headers bea = signInThroughDoor(m_app->port(), "bea@example.com");
    ASSERT_EQ(call("POST", "/api/workspaces/switch", encoded({{"id", QString::fromStdString(team)}}), local())
                  .status,
              200);
    const std::string teamChat = ask(QStringLiteral("Team question"));
    ASSERT_EQ(scalar("SELECT workspace FROM chats WHERE id = '" + teamChat + "'"), team);
    struct Made {
        const char* from;
        std::string workspace;
        int forBea;
    };
    for (const Made& made :
         {Made{"the team workspace", team, 200}, Made{"the personal workspace", personal, 403}}) {
        SCOPED_TRACE(made.from);
        ASSERT_EQ(call("POST", "/api/workspaces/switch",
                       encoded({{"id", QString::fromStdString(made.workspace)}}), local())
                      .status,
                  200);
        const std::string link = pathOf(json("POST", "/api/chats/" + teamChat + "/share",
                                             R"({"visibility":"private","expires":"keep"})")["share"]);
        EXPECT_EQ(call("GET", link, {}, bea).status, made.forBea);
        EXPECT_EQ(call("GET", link, {}, local()).status, 200);
        EXPECT_EQ(call("GET", link).status, 403);
    }
}

} // namespace
