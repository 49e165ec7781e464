// Tasks, people and the undo of their changes.

#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "Owned.h"
#include "RouteKit.h"
#include "Spaces.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>

#include <httplib.h>

namespace nolvar::service {

namespace {

// An empty text stands for "not set" throughout, so no reader has to deal with NULL: a task with
// an empty done_at is open. Tasks and people are removed by setting deleted to 1, which is what
// lets an undo bring them back. IF NOT EXISTS leaves a table that is already there as it is, so a
// column added here does not reach an existing database by itself.
const char* const peopleSchema[] = {R"(
CREATE TABLE IF NOT EXISTS tasks (
    id TEXT PRIMARY KEY,
    workspace TEXT NOT NULL,
    title TEXT NOT NULL,
    owner TEXT NOT NULL DEFAULT '',
    due TEXT NOT NULL DEFAULT '',
    project TEXT NOT NULL DEFAULT '',
    memory_id TEXT NOT NULL DEFAULT '',
    memory_title TEXT NOT NULL DEFAULT '',
    said TEXT NOT NULL DEFAULT '',
    done_at TEXT NOT NULL DEFAULT '',
    deleted INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
))",
                                    R"(
CREATE TABLE IF NOT EXISTS people (
    id TEXT PRIMARY KEY,
    workspace TEXT NOT NULL,
    name TEXT NOT NULL,
    role TEXT NOT NULL DEFAULT '',
    company TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    linkedin TEXT NOT NULL DEFAULT '',
    website TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    deleted INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
))",
                                    R"(
CREATE TABLE IF NOT EXISTS undo_steps (
    id TEXT PRIMARY KEY,
    account TEXT NOT NULL,
    kind TEXT NOT NULL,
    target TEXT NOT NULL,
    value TEXT NOT NULL DEFAULT ''
))"};

// taskObject reads these by position, from id at 0 to done_at at 9; change the order in both
// places together.
const char* const taskColumns =
    "id, workspace, title, owner, due, project, memory_id, memory_title, said, done_at";
// personObject reads these by position in the same way, from id at 0 to notes at 9.
const char* const personColumns =
    "id, workspace, name, role, company, email, phone, linkedin, website, notes";
// Each name is both a key of the request body and a column of the table. The order matters as
// well: adding a person binds the values in this order, and it has to match the column list of
// that INSERT.
const char* const personFields[] = {"name",  "role",     "company", "email",
                                    "phone", "linkedin", "website", "notes"};
// The texts a PATCH may change. The memory columns and "said" are not among them, so a request
// that names those leaves them untouched.
const char* const taskFields[] = {"title", "owner", "due", "project"};
QJsonObject taskObject(const Database::Row& row) {
    return QJsonObject{{"id", text(row[0])},        {"workspace_id", text(row[1])}, {"title", text(row[2])},
                       {"owner", text(row[3])},     {"due", text(row[4])},          {"project", text(row[5])},
                       {"memory_id", text(row[6])}, {"memory_title", text(row[7])}, {"said", text(row[8])},
                       {"done_at", text(row[9])}};
}

QJsonObject personObject(const Database::Row& row) {
    return QJsonObject{{"id", text(row[0])},    {"workspace_id", text(row[1])}, {"name", text(row[2])},
                       {"role", text(row[3])},  {"company", text(row[4])},      {"email", text(row[5])},
                       {"phone", text(row[6])}, {"linkedin", text(row[7])},     {"website", text(row[8])},
                       {"notes", text(row[9])}};
}

// Keeps a step that "Undo" can take back; its id, or empty when it could not be kept.
std::string keepUndo(ServiceApp& app, const std::string& account, const std::string& kind,
                     const std::string& target, const std::string& value = {}) {
    // The prefix follows the start of the kind: "task.done" and "task.restore" give "task-",
    // "person.restore" gives "person-". The undo path matches only ids that begin with one of
    // these two, so a new family of kinds needs its prefix added both here and in that pattern.
    const std::string prefix = kind.rfind("task", 0) == 0 ? "task-" : "person-";
    const std::string id = newId(prefix);
    // The value matters only for "task.done", where it is the earlier done_at; the restore kinds
    // need no more than the target.
    if (!app.database().exec(
            "INSERT INTO undo_steps (id, account, kind, target, value) VALUES (?, ?, ?, ?, ?)",
            {id, account, kind, target, value}))
        return {};
    return id;
}

// A key that is missing or does not hold a text gives the empty text, the same as the columns'
// default.
std::string field(const QJsonObject& body, const char* key) {
    return body.value(key).toString().toStdString();
}

// Runs at each start. The ids are fixed and the inserts ignore rows that exist, so a sample that
// was edited keeps its changes, and one that was deleted stays deleted, because its row is still
// there with the flag set.
void peopleSeed(Database& db) {
    const QDate today = QDate::currentDate();
    // Days are counted from the current date: on 1 March 2023, day(-1) is "2023-02-28" and day(3)
    // is "2023-03-04". Since existing rows are ignored, the dates stay those of the day the
    // samples were first written.
    const auto day = [&](int offset) { return today.addDays(offset).toString("yyyy-MM-dd").toStdString(); };
    const std::string insertTask = "INSERT OR IGNORE INTO tasks (id, workspace, title, owner, due, project, "
                                   "memory_id, memory_title, said) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    const std::string space = "personal-local";
    // The four tasks show the different cases of a due date: past, today, coming and none. The
    // second also carries a memory and the words it came from. Each row must give nine values, in
    // the order of the columns above.
    db.execEach(
        insertTask,
        {{std::string("seed-task-1"), space, std::string("Send the revised budget"), std::string("Me"),
          day(-1), std::string("Planning"), std::string(), std::string(), std::string()},
         {std::string("seed-task-2"), space, std::string("Book the room for the review"), std::string(),
          day(0), std::string(), std::string("welcome"), std::string("Welcome to Nolvar"),
          std::string("Could someone book the big room?")},
         {std::string("seed-task-3"), space, std::string("Draft the launch notes"), std::string("Sam"),
          day(3), std::string("Launch"), std::string(), std::string(), std::string()},
         {std::string("seed-task-4"), space, std::string("Read the research summary"), std::string(),
          std::string(), std::string(), std::string(), std::string(), std::string()}});
    // Phone, LinkedIn and notes are not named here and take their empty defaults.
    db.execEach(
        "INSERT OR IGNORE INTO people (id, workspace, name, role, company, email, website) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {{std::string("seed-person-1"), space, std::string("Grace Hopper"), std::string("Engineer"),
          std::string("Navy"), std::string("grace@example.com"), std::string("https://www.example.com/")},
         {std::string("seed-person-2"), space, std::string("Alan Turing"), std::string("Researcher"),
          std::string(), std::string(), std::string()}});
}

void addTaskRoutes(ServiceApp& app) {
    // The open tasks, or the done ones with ?done=1, of the account's workspace and personal space.
    app.server().Get("/api/tasks", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const Spaces spaces = spacesOf(app, app.accountOf(request).value_or(""));
        // Only the exact text "1" asks for the done tasks; a missing parameter or another value
        // gives the open ones.
        const bool done = request.get_param_value("done") == "1";
        // The last piece chooses both the condition and the order: done tasks with the latest
        // first, open ones with the oldest first. done_at is written in one fixed-width UTC form,
        // so sorting it as text sorts it by time. When both spaces are the same, IN still returns
        // each task once.
        const auto rows = app.database().query(
            std::string("SELECT ") + taskColumns +
                " FROM tasks WHERE deleted = 0 AND workspace IN (?, ?) AND " +
                (done ? "done_at <> '' ORDER BY done_at DESC" : "done_at = '' ORDER BY created_at"),
            {spaces.current, spaces.personal});
        if (!rows)
            return ServiceApp::sendError(response, 500, "The tasks could not be read.");
        QJsonArray tasks;
        for (const auto& row : *rows)
            tasks.append(taskObject(row));
        ServiceApp::sendJson(response, 200, QJsonObject{{"tasks", tasks}});
    });

    app.server().Post("/api/tasks", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto body = jsonObject(request.body);
        // The trimmed title is only for the check; the title is stored as it was sent.
        if (!body || body->value("title").toString().trimmed().isEmpty())
            return ServiceApp::sendError(response, 400, "Give the task a title.");
        const Spaces spaces = spacesOf(app, app.accountOf(request).value_or(""));
        // Only "personal" selects the personal space; a missing or different value puts the task
        // in the current workspace.
        const std::string space = field(*body, "space") == "personal" ? spaces.personal : spaces.current;
        const std::string id = newId("t");
        if (!app.database().exec("INSERT INTO tasks (id, workspace, title, owner, due, project) "
                                 "VALUES (?, ?, ?, ?, ?, ?)",
                                 {id, space, field(*body, "title"), field(*body, "owner"),
                                  field(*body, "due"), field(*body, "project")}))
            return ServiceApp::sendError(response, 500, "The task could not be added.");
        ServiceApp::sendJson(response, 200, QJsonObject{{"id", QString::fromStdString(id)}});
    });

    // Ticks a task off or puts it back ("done"), or changes its texts.
    app.server().Patch(R"(/api/tasks/([^/]+))", [&app](const httplib::Request& request,
                                                       httplib::Response& response) {
        // reached has already filled the reply when it returns false, so the handler must only
        // leave. It also refuses a task that is marked deleted.
        if (!reached(app, Owned::task, request, response))
            return;
        const std::string account = app.accountOf(request).value_or("");
        const std::string id = request.matches[1];
        const auto body = jsonObject(request.body);
        if (!body)
            return ServiceApp::sendError(response, 400, "The change must be a JSON object.");
        auto& db = app.database();
        QJsonObject reply{{"id", QString::fromStdString(id)}};
        if (body->contains("done")) {
            // The earlier time has to be read before the update overwrites it, since it is what
            // the undo puts back. Ticking off an open task keeps "", so its undo opens the task
            // again; putting back a done task keeps its old time, so its undo restores that very
            // time and not the present one.
            const auto before = db.query("SELECT done_at FROM tasks WHERE id = ?", {id});
            const std::string was = before && !before->empty() ? Database::text(before->front()[0]) : "";
            // Anything but a JSON true reads as false and so opens the task.
            const bool done = body->value("done").toBool();
            if (!db.exec(done
                             ? "UPDATE tasks SET done_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?"
                             : "UPDATE tasks SET done_at = '' WHERE id = ?",
                         {id}))
                return ServiceApp::sendError(response, 500, "The task could not be changed.");
            // Kept only after the update has succeeded, so that no step exists for a change that
            // was not made. When the step itself cannot be kept, the change stands and the reply
            // comes without an undo_id.
            const std::string undo = keepUndo(app, account, "task.done", id, was);
            if (!undo.empty())
                reply.insert("undo_id", QString::fromStdString(undo));
        }
        // Keys absent from the body are left alone, and an empty text clears its column, except
        // for the title, which may not be blank. These changes keep no undo step.
        for (const char* key : taskFields) {
            if (!body->contains(key))
                continue;
            if (std::string(key) == "title" && body->value(key).toString().trimmed().isEmpty())
                return ServiceApp::sendError(response, 400, "Give the task a title.");
            // The column name is taken from the fixed list, never from the body; only the value
            // and the id are bound.
            if (!db.exec(std::string("UPDATE tasks SET ") + key + " = ? WHERE id = ?",
                         {field(*body, key), id}))
                return ServiceApp::sendError(response, 500, "The task could not be changed.");
        }
        ServiceApp::sendJson(response, 200, reply);
    });

    app.server().Delete(R"(/api/tasks/([^/]+))",
                        [&app](const httplib::Request& request, httplib::Response& response) {
                            if (!reached(app, Owned::task, request, response))
                                return;
                            const std::string account = app.accountOf(request).value_or("");
                            const std::string id = request.matches[1];
                            // Only marks the row. From then on the lists leave it out and reached
                            // answers 404 for it, so a second delete of the same task is answered
                            // as a missing one.
                            if (!app.database().exec("UPDATE tasks SET deleted = 1 WHERE id = ?", {id}))
                                return ServiceApp::sendError(response, 500, "The task could not be deleted.");
                            QJsonObject reply{{"ok", true}};
                            // No value is passed: the restore only clears the flag, and the other
                            // columns, done_at among them, were never touched.
                            const std::string undo = keepUndo(app, account, "task.restore", id);
                            if (!undo.empty())
                                reply.insert("undo_id", QString::fromStdString(undo));
                            ServiceApp::sendJson(response, 200, reply);
                        });
}

void addPersonRoutes(ServiceApp& app) {
    app.server().Get("/api/people", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const Spaces spaces = spacesOf(app, app.accountOf(request).value_or(""));
        // NOCASE makes "anna" sort beside "Anna" instead of after all the capitals. It folds only
        // the ASCII letters.
        const auto rows = app.database().query(std::string("SELECT ") + personColumns +
                                                   " FROM people WHERE deleted = 0 AND workspace IN (?, ?) "
                                                   "ORDER BY name COLLATE NOCASE",
                                               {spaces.current, spaces.personal});
        if (!rows)
            return ServiceApp::sendError(response, 500, "The people could not be read.");
        QJsonArray people;
        for (const auto& row : *rows)
            people.append(personObject(row));
        ServiceApp::sendJson(response, 200, QJsonObject{{"people", people}});
    });

    // A person already kept under the same name or e-mail is not added twice.
    app.server().Post("/api/people", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto body = jsonObject(request.body);
        if (!body || body->value("name").toString().trimmed().isEmpty())
            return ServiceApp::sendError(response, 400, "Give the person a name.");
        const Spaces spaces = spacesOf(app, app.accountOf(request).value_or(""));
        // Chosen before the search for a double, which looks in this space only: the same person
        // may be kept once in the personal space and once in the workspace.
        const std::string space = field(*body, "space") == "personal" ? spaces.personal : spaces.current;
        auto& db = app.database();
        // Trimmed and lowered for comparing only; the values stored further down are the ones
        // sent.
        const std::string name = body->value("name").toString().trimmed().toLower().toStdString();
        const std::string email = body->value("email").toString().trimmed().toLower().toStdString();
        const auto same = db.query("SELECT id FROM people WHERE deleted = 0 AND workspace = ? AND "
                                   "(lower(trim(name)) = ? OR (? <> '' AND lower(trim(email)) = ?)) LIMIT 1",
                                   {space, name, email, email});
        // Answered as a success with the id of the person already kept, whose fields stay as they
        // were; "already" lets the caller tell this from a new entry.
        if (same && !same->empty())
            return ServiceApp::sendJson(response, 200,
                                        QJsonObject{{"id", text(same->front()[0])}, {"already", true}});
        const std::string id = newId("p");
        // The id and the space come first and the eight fields follow in the order of
        // personFields, which makes the ten values the INSERT expects.
        std::vector<Database::Value> values{id, space};
        for (const char* key : personFields)
            values.emplace_back(field(*body, key));
        if (!db.exec(
                "INSERT INTO people (id, workspace, name, role, company, email, phone, linkedin, website, "
                "notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                values))
            return ServiceApp::sendError(response, 500, "The person could not be added.");
        ServiceApp::sendJson(response, 200, QJsonObject{{"id", QString::fromStdString(id)}});
    });

    app.server().Patch(
        R"(/api/people/([^/]+))", [&app](const httplib::Request& request, httplib::Response& response) {
            if (!reached(app, Owned::person, request, response))
                return;
            const std::string id = request.matches[1];
            const auto body = jsonObject(request.body);
            if (!body)
                return ServiceApp::sendError(response, 400, "The change must be a JSON object.");
            // Checked ahead of the loop, so a blank name is refused before any field has been
            // written. A body without a name passes, as the name then stays as it is.
            if (body->contains("name") && body->value("name").toString().trimmed().isEmpty())
                return ServiceApp::sendError(response, 400, "Give the person a name.");
            // The body may name just the fields that change; each is written by a statement of its
            // own. No undo step is kept for these.
            for (const char* key : personFields) {
                if (!body->contains(key))
                    continue;
                if (!app.database().exec(std::string("UPDATE people SET ") + key + " = ? WHERE id = ?",
                                         {field(*body, key), id}))
                    return ServiceApp::sendError(response, 500, "The person could not be changed.");
            }
            ServiceApp::sendJson(response, 200, QJsonObject{{"id", QString::fromStdString(id)}});
        });

    app.server().Delete(
        R"(/api/people/([^/]+))", [&app](const httplib::Request& request, httplib::Response& response) {
            if (!reached(app, Owned::person, request, response))
                return;
            const std::string account = app.accountOf(request).value_or("");
            const std::string id = request.matches[1];
            // As with tasks, the row stays and only the flag changes, so the undo gets the person
            // back with all the fields.
            if (!app.database().exec("UPDATE people SET deleted = 1 WHERE id = ?", {id}))
                return ServiceApp::sendError(response, 500, "The person could not be removed.");
            QJsonObject reply{{"ok", true}};
            const std::string undo = keepUndo(app, account, "person.restore", id);
            if (!undo.empty())
                reply.insert("undo_id", QString::fromStdString(undo));
            ServiceApp::sendJson(response, 200, reply);
        });
}

// Takes back one kept step of the account's own; each step is taken back once.
void addUndoRoute(ServiceApp& app) {
    // The pattern takes only ids that begin with "task-" or "person-", the prefixes keepUndo gives
    // out; another id does not come to this handler.
    app.server().Post(R"(/api/undo/((?:task|person)-[^/]+))", [&app](const httplib::Request& request,
                                                                     httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        auto& db = app.database();
        // The account is part of the condition, so a step kept for someone else is answered like
        // one that does not exist.
        const auto rows = db.query("SELECT kind, target, value FROM undo_steps WHERE id = ? AND account = ?",
                                   {std::string(request.matches[1]), app.accountOf(request).value_or("")});
        if (!rows)
            return ServiceApp::sendError(response, 500, "That could not be undone.");
        if (rows->empty())
            return ServiceApp::sendError(response, 404, "There is nothing to undo.");
        const std::string kind = Database::text(rows->front()[0]);
        const std::string target = Database::text(rows->front()[1]);
        const std::string value = Database::text(rows->front()[2]);
        // Stays false for a kind that none of the branches knows, which then ends in the same
        // error as a failed update. A new kind passed to keepUndo needs its own branch here.
        bool ok = false;
        if (kind == "task.done")
            ok = db.exec("UPDATE tasks SET done_at = ? WHERE id = ?", {value, target});
        else if (kind == "task.restore")
            ok = db.exec("UPDATE tasks SET deleted = 0 WHERE id = ?", {target});
        else if (kind == "person.restore")
            ok = db.exec("UPDATE people SET deleted = 0 WHERE id = ?", {target});
        if (!ok)
            return ServiceApp::sendError(response, 500, "That could not be undone.");
        // Removed only after the change has been taken back, so that a failed attempt leaves the
        // step in place to be tried again. Once it is gone, the same id gets the 404 above.
        db.exec("DELETE FROM undo_steps WHERE id = ?", {std::string(request.matches[1])});
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });
}

} // namespace

// Returns false with the reason in error as soon as one table cannot be set up; nothing is seeded
// and no route is registered then.
bool addPeopleRoutes(ServiceApp& app, std::string& error) {
    auto& db = app.database();
    for (const char* statement : peopleSchema) {
        if (!db.exec(statement)) {
            error = "Cannot set up the task and people tables: " + db.lastError();
            return false;
        }
    }
    // Has to come after the loop, because it writes into the tasks and people tables that the loop
    // creates.
    peopleSeed(db);
    addTaskRoutes(app);
    addPersonRoutes(app);
    addUndoRoute(app);
    return true;
}

} // namespace nolvar::service
