// The Brain's paths in nolvar-service: the list by its filters, a séance's summary written after its
// delay, the projects with their counts, the gathered points and the briefs.

#include "service/Database.h"
#include "service/ServiceApp.h"
#include "support/ServiceAppSetup.h"
#include "tests/service/Http.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nolvar::service::ServiceApp;
using nolvar::test::receive;

namespace {

// Sends real HTTP requests to the service app the base fixture keeps in m_app, and writes straight
// to its database for states the routes would not give at once. The expected titles, counts and
// points rest on entries that are already there when a test starts, so a change to those entries
// changes the values expected here.
class BrainListRoutesTest : public nolvar::test::ServiceAppSetup {
protected:
    // Demands status 200, so a route that should refuse cannot be tested through it. The checks
    // are EXPECTs and do not stop the test: a body that is not a JSON object comes back as an
    // empty object, from which callers read empty strings, zeros and empty arrays.
    QJsonObject call(const std::string& method, const std::string& target, const std::string& body = {}) {
        const auto got =
            receive(m_app->port(), method, target, body, {{"Authorization", "Bearer " + m_token}});
        EXPECT_TRUE(got.ok);
        EXPECT_EQ(got.status, 200) << target;
        return QJsonDocument::fromJson(QByteArray::fromStdString(got.body())).object();
    }
    // Keeps the order of the reply, because the tests compare the order as well as the titles.
    QStringList titles(const std::string& target) {
        QStringList out;
        for (const auto& m : call("GET", target)["memories"].toArray())
            out << m.toObject()["title"].toString();
        return out;
    }
};

TEST_F(BrainListRoutesTest, ListsByFilters) {
    auto& db = m_app->database();
    // The account works in a team space, which holds one entry.
    ASSERT_TRUE(db.exec("INSERT INTO workspaces (id, name, kind) VALUES ('team-studio', 'Studio', 'team')"));
    ASSERT_TRUE(db.exec("INSERT INTO members (workspace, account) VALUES ('team-studio', 'local')"));
    ASSERT_TRUE(db.exec("UPDATE accounts SET workspace = 'team-studio' WHERE id = 'local'"));
    // Of the four entries outside the archive only this one moves to the team space. So
    // space=workspace must give it alone, space=personal the other three, and the list without a
    // space still all four.
    ASSERT_TRUE(db.exec("UPDATE brain SET workspace_id = 'team-studio' WHERE id = 'roadmap-review'"));
    // Newest day first; the welcome note without a meeting day counts on the day it was made.
    const QList<std::pair<std::string, QStringList>> cases = {
        {"/api/brain", {"Welcome to Nolvar", "Weekly sync", "Roadmap review", "Reading list"}},
        {"/api/brain?kind=note", {"Welcome to Nolvar", "Reading list"}},
        {"/api/brain?kind=seance&project=Launch", {"Weekly sync"}},
        {"/api/brain?archived=1", {"Offsite notes"}},
        {"/api/brain?space=personal", {"Welcome to Nolvar", "Weekly sync", "Reading list"}},
        {"/api/brain?space=workspace", {"Roadmap review"}},
        // Words in the title or the summary; typed text is only ever a value.
        {"/api/brain?q=quarter", {"Roadmap review"}},
        {"/api/brain?q=%27%20OR%201%3D1%20--", {}},
        {"/api/brain?q=C%2B%2B", {}},
    };
    // The q values are percent-encoded: %27%20OR%201%3D1%20-- arrives as ' OR 1=1 -- and C%2B%2B
    // as C++. Both are plain words to look for, and no entry holds them.
    for (const auto& [target, expected] : cases)
        EXPECT_EQ(titles(target), expected) << target;

    QStringList projects;
    for (const auto& p : call("GET", "/api/brain/projects")["projects"].toArray())
        projects << p.toObject()["name"].toString() + ":" + QString::number(p.toObject()["count"].toInt());
    // Hiring:0 shows that a project without a counted entry is still listed.
    EXPECT_EQ(projects, (QStringList{"Hiring:0", "Launch:1", "Roadmap:1"}));
}

TEST_F(BrainListRoutesTest, ASentSeanceIsSummarizedAfterItsDelay) {
    const QJsonObject kept = call("POST", "/api/brain",
                                  R"({"kind":"seance","title":"Standup","transcript":"[00:01] Me: hello",)"
                                  R"("meeting_date":"2026-12-13"})");
    const QString id = kept["memory"].toObject()["id"].toString();
    // Stops here on an empty id, since the update and the entry's path below are built from it.
    ASSERT_FALSE(id.isEmpty());
    QJsonObject entry = call("GET", "/api/brain?kind=seance")["memories"].toArray().first().toObject();
    EXPECT_EQ(entry["id"].toString(), id);
    EXPECT_EQ(entry["summary_state"].toString(), "pending");
    EXPECT_EQ(entry["summary_progress"].toObject()["total"].toInt(), 4);
    EXPECT_FALSE(entry["created_at"].toString().isEmpty());

    // Its time has come: the next read writes the summary, the one its entry page shows.
    ASSERT_TRUE(m_app->database().exec("UPDATE brain SET summary_due = 0 WHERE id = ?", {id.toStdString()}));
    entry = call("GET", "/api/brain?kind=seance")["memories"].toArray().first().toObject();
    EXPECT_EQ(entry["summary_state"].toString(), "ready");
    // The only line of the transcript is "[00:01] Me: hello"; its time and speaker are left out of
    // the summary.
    EXPECT_EQ(entry["summary"].toString(), "hello");
    // The entry's own route must agree with the list, so the text cannot belong to the list reply
    // alone.
    EXPECT_EQ(call("GET", "/api/brain/" + id.toStdString())["memory"].toObject()["summary"].toString(),
              "hello");
    // Progress is sent only with the pending state; once the summary is ready the key is gone, not
    // merely zero.
    EXPECT_FALSE(entry.contains("summary_progress"));
}

TEST_F(BrainListRoutesTest, GatheredPointsAndBriefs) {
    const QJsonObject gathered = call("GET", "/api/brain/gathered");
    ASSERT_EQ(gathered["actions"].toArray().size(), 3);
    const QJsonObject first = gathered["actions"].toArray().first().toObject();
    EXPECT_EQ(first["task"].toString(), "Send the press kit to the printers");
    EXPECT_EQ(first["owner"].toString(), "Ann");
    EXPECT_EQ(first["memory_id"].toString(), "weekly-sync");
    EXPECT_EQ(gathered["decisions"].toArray().size(), 2);

    EXPECT_EQ(call("GET", "/api/brain/brief?project=Launch")["briefs"].toArray().size(), 1);
    // The space narrows the brief too: the same project gives one brief without it and none here.
    EXPECT_EQ(call("GET", "/api/brain/brief?project=Launch&space=workspace")["briefs"].toArray().size(), 0);
    EXPECT_EQ(call("GET", "/api/brain/brief?project=Hiring")["briefs"].toArray().size(), 0);
    EXPECT_EQ(call("GET", "/api/brain/brief")["briefs"].toArray().size(), 0) << "no subject, no brief";
}

} // namespace
