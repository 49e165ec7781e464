/*
 * Drives a running service over HTTP to check the order, limit and search of the brain list, the
 * project names and the limits rows. The fixture's get sends the token, checks the status and
 * parses the reply, and titles picks the memories' titles from it. The steps share one database,
 * so their order counts: the row inserted first is what the pattern searches find, and the two
 * entries posted later would change the lists compared before them.
 */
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

class ComposerRoutesTest : public nolvar::test::ServiceAppSetup {
protected:
    QJsonObject get(const std::string& target, int status = 200) {
        const auto got = receive(m_app->port(), "GET", target, {}, {{"Authorization", "Bearer " + m_token}});
        EXPECT_TRUE(got.ok);
        EXPECT_EQ(got.status, status) << target;
        return QJsonDocument::fromJson(QByteArray::fromStdString(got.body())).object();
    }
    // Keeps the reply's order, so comparing with a list checks order and number as well as the
    // titles.
    QStringList titles(const QJsonObject& reply) {
        QStringList out;
        for (const auto& m : reply["memories"].toArray())
            out << m.toObject()["title"].toString();
        return out;
    }
};

TEST_F(ComposerRoutesTest, brainSearchProjectsAndLimits) {
    ASSERT_TRUE(
        m_app->database().exec("INSERT INTO brain (id, title, text) VALUES ('odd', '100% _done_', 'x')"));
    // Newest day first: the welcome note, without a meeting day, counts on the day it was made.
    const QJsonObject newest = get("/api/brain?limit=3");
    EXPECT_EQ(titles(newest), (QStringList{"Welcome to Nolvar", "Weekly sync", "Roadmap review"}));
    // The second entry is read because it has a meeting day of its own, unlike the welcome note
    // before it.
    const QJsonObject first = newest["memories"].toArray().at(1).toObject();
    EXPECT_EQ(first["id"].toString(), "weekly-sync");
    EXPECT_EQ(first["kind"].toString(), "seance");
    EXPECT_EQ(first["meeting_date"].toString(), "2026-03-05");
    EXPECT_EQ(titles(get("/api/brain?q=sync")), QStringList{"Weekly sync"});
    // Pattern characters in the words match themselves only.
    EXPECT_EQ(titles(get("/api/brain?q=%25")), QStringList{"100% _done_"});
    // Read as a pattern, "_d" would also match the "ad" in "Roadmap review".
    EXPECT_EQ(titles(get("/api/brain?q=_d")), QStringList{"100% _done_"});
    // Decodes to ' OR 1=1 -- and is searched for as plain words, which no entry contains.
    EXPECT_TRUE(titles(get("/api/brain?q=%27%20OR%201%3D1%20--")).isEmpty());

    QStringList projects;
    for (const auto& p : get("/api/brain/projects")["projects"].toArray())
        projects << p.toObject()["name"].toString();
    // The exact list also shows that the inserted row, given no project, adds no empty name.
    EXPECT_EQ(projects, (QStringList{"Hiring", "Launch", "Roadmap"}));

    const QJsonObject limits = get("/api/limits");
    const QJsonArray rows = limits["rows"].toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_DOUBLE_EQ(rows[1].toObject()["part"].toDouble(), 0.86);
    const QDateTime reset = QDateTime::fromString(rows[0].toObject()["resets_at"].toString(), Qt::ISODate);
    EXPECT_GT(reset, QDateTime::currentDateTimeUtc());

    // A kept note and séance are listed with their kind, day and project.
    for (const char* body :
         {R"({"kind":"note","title":"Groceries","summary":"milk","meeting_date":"2026-04-01",)"
          R"("project":" Home "})",
          R"({"kind":"seance","title":"Zeta call","transcript":"hi","meeting_date":"2026-04-02",)"
          R"("project":""})"}) {
        const auto kept =
            receive(m_app->port(), "POST", "/api/brain", body, {{"Authorization", "Bearer " + m_token}});
        EXPECT_EQ(kept.status, 200);
    }
    // Index 0 is left to the welcome note, dated by the day it was made; 2 April then comes before
    // 1 April.
    const QJsonArray kept = get("/api/brain?limit=3")["memories"].toArray();
    ASSERT_EQ(kept.size(), 3);
    EXPECT_EQ(kept[1].toObject()["title"].toString(), "Zeta call");
    EXPECT_EQ(kept[1].toObject()["kind"].toString(), "seance");
    EXPECT_EQ(kept[2].toObject()["kind"].toString(), "note");
    EXPECT_EQ(kept[2].toObject()["meeting_date"].toString(), "2026-04-01");
    QStringList withHome;
    for (const auto& p : get("/api/brain/projects")["projects"].toArray())
        withHome << p.toObject()["name"].toString();
    // Sent as " Home ", the project is listed without its outer spaces.
    EXPECT_TRUE(withHome.contains("Home"));

    // Calls receive directly, since get always adds the token.
    const auto refused = receive(m_app->port(), "GET", "/api/limits");
    EXPECT_EQ(refused.status, 401);
}

} // namespace
