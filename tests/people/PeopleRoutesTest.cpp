// nolvar-service's task, people and undo paths, over HTTP with the state in SQLite.

#include "service/Database.h"
#include "service/ServiceApp.h"
#include "tests/service/Http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nolvar::service::ServiceApp;
using nolvar::test::receive;

namespace {

// A body that is empty or no JSON object parses to an empty object, so a later lookup yields an
// empty string instead of crashing.
QJsonObject object(const std::string& json) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
}

class PeopleRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        start();
    }
    // Runs in SetUp and again inside a test to reopen the same state.db. The token is issued anew
    // each time, and call() reads the port afresh for each request.
    void start() {
        std::string error;
        app = ServiceApp::create(dir.filePath("state.db").toStdString(), error);
        // A fatal failure during SetUp keeps the test body from running. When a test calls start()
        // itself, it only leaves this function.
        ASSERT_TRUE(app) << error;
        ASSERT_TRUE(app->start(0, error)) << error;
        token = app->issueToken(ServiceApp::localAccount, "tests");
    }
    // The checks here are non-fatal: a wrong status is reported and the parsed body still comes
    // back, so callers assert the ids they go on to use.
    QJsonObject call(const std::string& method, const std::string& path, const std::string& body = {},
                     int status = 200) {
        const auto got = receive(app->port(), method, path, body, {{"Authorization", "Bearer " + token}});
        EXPECT_TRUE(got.ok) << method << " " << path;
        EXPECT_EQ(got.status, status) << method << " " << path << " " << got.body();
        return object(got.body());
    }
    // A reply without the named list gives an empty result too; the status check in call() tells
    // an error from an empty list.
    QStringList titles(const std::string& path, const char* list = "tasks", const char* key = "title") {
        QStringList out;
        for (const auto& row : call("GET", path)[list].toArray())
            out.append(row.toObject()[key].toString());
        return out;
    }

    // Declared before app, so it is destroyed after it: the service is gone before its directory
    // is removed.
    QTemporaryDir dir;
    std::unique_ptr<ServiceApp> app;
    // Sent with each call(), so assigning another account's token switches who the rest of the
    // test acts as.
    std::string token;
};

} // namespace

TEST_F(PeopleRoutesTest, TasksAddTickUndoEditDeleteAndKeepTheirState) {
    const QStringList seeded = titles("/api/tasks");
    ASSERT_EQ(seeded.size(), 4);
    EXPECT_TRUE(titles("/api/tasks?done=1").isEmpty());

    const QString id =
        call("POST", "/api/tasks",
             R"({"title":"  Order badges ","owner":"Ann","due":"2026-04-01","space":""})")["id"]
            .toString();
    ASSERT_FALSE(id.isEmpty());
    // The title is kept as typed, spaces included, though one made of spaces alone is refused.
    EXPECT_TRUE(titles("/api/tasks").contains("  Order badges "));
    call("POST", "/api/tasks", R"({"title":"   "})", 400);

    const std::string path = "/api/tasks/" + id.toStdString();
    // Ticking moves the task from the default list to the done=1 list and returns the id that
    // reverses the step.
    const QString undo = call("PATCH", path, R"({"done":true})")["undo_id"].toString();
    ASSERT_FALSE(undo.isEmpty());
    EXPECT_EQ(titles("/api/tasks?done=1"), QStringList({"  Order badges "}));
    EXPECT_FALSE(titles("/api/tasks").contains("  Order badges "));
    call("POST", "/api/undo/" + undo.toStdString(), "{}");
    EXPECT_TRUE(titles("/api/tasks").contains("  Order badges "));
    // An undo id works once; the second use finds nothing.
    call("POST", "/api/undo/" + undo.toStdString(), "{}", 404);

    call("PATCH", path, R"({"title":"Order badges","owner":"Bea","due":"2026-04-02","project":"Launch"})");
    const QJsonArray open = call("GET", "/api/tasks")["tasks"].toArray();
    const auto edited =
        std::find_if(open.begin(), open.end(), [&](const QJsonValue& v) { return v.toObject()["id"] == id; });
    // Guards the dereferences below, which would be invalid on end().
    ASSERT_NE(edited, open.end());
    EXPECT_EQ((*edited).toObject()["owner"].toString(), "Bea");
    EXPECT_EQ((*edited).toObject()["project"].toString(), "Launch");

    const QString deleted = call("DELETE", path)["undo_id"].toString();
    EXPECT_FALSE(titles("/api/tasks").contains("Order badges"));
    call("PATCH", path, R"({"done":true})", 404);
    call("POST", "/api/undo/" + deleted.toStdString(), "{}");

    // The state outlives the process.
    app.reset();
    // The old instance was destroyed first, so the file is read back by a fresh one. The title is
    // found only if the edit and the undone delete were both stored.
    start();
    EXPECT_TRUE(titles("/api/tasks").contains("Order badges"));
}

TEST_F(PeopleRoutesTest, PeopleAlreadyEditRemoveAndUndo) {
    ASSERT_EQ(titles("/api/people", "people", "name").size(), 2);
    const QString id =
        call("POST", "/api/people", R"({"name":"Cy Young","email":"CY@example.com","space":""})")["id"]
            .toString();
    // Only the case of the e-mail matches the first person, so the match ignores case and returns
    // the existing id. The count goes from 2 to 3, not 4.
    const QJsonObject again = call("POST", "/api/people", R"({"name":"Someone","email":"cy@example.com"})");
    EXPECT_TRUE(again["already"].toBool());
    EXPECT_EQ(again["id"].toString(), id);
    EXPECT_EQ(titles("/api/people", "people", "name").size(), 3);

    const std::string path = "/api/people/" + id.toStdString();
    // Edited before the removal, so the role checked at the end shows that Undo restores the
    // changed fields and not just the row.
    call("PATCH", path, R"({"role":"Pitcher","website":"https://cy.example"})");
    call("PATCH", path, R"({"name":" "})", 400);
    const QString undo = call("DELETE", path)["undo_id"].toString();
    EXPECT_FALSE(titles("/api/people", "people", "name").contains("Cy Young"));
    call("POST", "/api/undo/" + undo.toStdString(), "{}");
    const QJsonArray people = call("GET", "/api/people")["people"].toArray();
    const auto back = std::find_if(people.begin(), people.end(),
                                   [&](const QJsonValue& v) { return v.toObject()["id"] == id; });
    ASSERT_NE(back, people.end());
    EXPECT_EQ((*back).toObject()["role"].toString(), "Pitcher");
}

TEST_F(PeopleRoutesTest, RefusesStrangersAndUnknownIds) {
    // Calls receive() directly, because call() would add the Authorization header.
    EXPECT_EQ(receive(app->port(), "GET", "/api/tasks").status, 401);
    call("PATCH", "/api/tasks/nope", R"({"done":true})", 404);
    // The encoded slash and dots stay part of the id, so this does not reach seed-person-1.
    call("DELETE", "/api/people/seed-person-1%2F..", {}, 404);
    call("POST", "/api/undo/task-unknown", "{}", 404);
    // Another account cannot touch this one's tasks, nor undo its steps.
    const QString undo = call("DELETE", "/api/tasks/seed-task-1")["undo_id"].toString();
    app->database().exec(
        "INSERT INTO accounts (id, email, name, workspace) VALUES ('other', 'o@x', 'O', 'w-other')");
    token = app->issueToken("other", "tests");
    // This task was not deleted above, so the 404 comes from the change of account.
    call("PATCH", "/api/tasks/seed-task-2", R"({"done":true})", 404);
    call("POST", "/api/undo/" + undo.toStdString(), "{}", 404);
}
