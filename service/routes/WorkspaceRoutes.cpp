/*
 * Creates the tables for workspaces and their members, seeds a personal workspace for the local
 * account, and registers the requests that switch to a workspace or make a team one. Tables and
 * seed rows come first, and a failure there returns before a route is registered. Both handlers
 * check authorisation, look up the account and then parse the body. They share the database, where
 * membership rows decide who may switch and the account's workspace column holds the current
 * choice.
 */
#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "RouteKit.h"
#include "Spaces.h"

#include <QJsonObject>

#include <httplib.h>

namespace nolvar::service {

namespace {

// The composite key of members allows an account one role per workspace. Together with the
// workspace id it also gives INSERT OR IGNORE a conflict to detect when the seeding runs again.
const char* const workspaceSchema[] = {R"(
CREATE TABLE IF NOT EXISTS workspaces (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    handle TEXT NOT NULL DEFAULT '',
    kind TEXT NOT NULL DEFAULT 'team'
))",
                                       R"(
CREATE TABLE IF NOT EXISTS members (
    workspace TEXT NOT NULL,
    account TEXT NOT NULL,
    role TEXT NOT NULL DEFAULT 'member',
    PRIMARY KEY (workspace, account)
))"};

} // namespace

bool addWorkspaceRoutes(ServiceApp& app, std::string& error) {
    auto& db = app.database();
    bool made = true;
    // Once one statement fails, the && skips the rest, so lastError below still describes that
    // failure.
    for (const char* table : workspaceSchema)
        made = made && db.exec(table);
    // Rows already there stay as they are, so another run does not reset a changed name or role.
    made = made && db.exec("INSERT OR IGNORE INTO workspaces (id, name, kind) VALUES (?, ?, 'personal')",
                           {std::string("personal-local"), std::string("Personal")});
    made = made && db.exec("INSERT OR IGNORE INTO members (workspace, account, role) VALUES (?, ?, 'owner')",
                           {std::string("personal-local"), std::string(ServiceApp::localAccount)});
    if (!made) {
        error = "Cannot set up the workspace tables: " + db.lastError();
        return false;
    }

    // The handler keeps a reference to app, so app must outlive the server's use of it.
    app.server().Post("/api/workspaces/switch", [&app](const httplib::Request& request,
                                                       httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto account = app.accountOf(request).value_or("");
        const auto body = jsonObject(request.body);
        const auto id = body ? body->value("id").toString().toStdString() : std::string();
        const auto member =
            app.database().query("SELECT 1 FROM members WHERE workspace = ? AND account = ?", {id, account});
        // A failed query and an empty result get the same 404, so an unknown workspace looks the
        // same as one the account does not belong to.
        if (!member || member->empty())
            return ServiceApp::sendError(response, 404, "This workspace is not one of yours.");
        if (!app.database().exec("UPDATE accounts SET workspace = ? WHERE id = ?", {id, account}))
            return ServiceApp::sendError(response, 500, "The workspace could not be switched.");
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });

    // A new team workspace, owned by the account and made its current one.
    app.server().Post(
        "/api/workspaces", [&app](const httplib::Request& request, httplib::Response& response) {
            if (!app.authorised(request, response))
                return;
            const auto account = app.accountOf(request).value_or("");
            const auto body = jsonObject(request.body);
            const auto name = body ? body->value("name").toString().trimmed().toStdString() : std::string();
            // An unparsable body and a name of blanks both arrive here as an empty name. This
            // return also guarantees that body holds a value when the handle is read below.
            if (name.empty())
                return ServiceApp::sendError(response, 400, "Give the workspace a name.");
            const auto handle = body->value("handle").toString().toStdString();
            const auto id = "ws-" + ServiceApp::randomKey().substr(0, 12);
            auto& db = app.database();
            // The first statement that fails stops the chain and leads to the 500.
            if (!db.exec("INSERT INTO workspaces (id, name, handle, kind) VALUES (?, ?, ?, 'team')",
                         {id, name, handle}) ||
                !db.exec("INSERT INTO members (workspace, account, role) VALUES (?, ?, 'owner')",
                         {id, account}) ||
                !db.exec("UPDATE accounts SET workspace = ? WHERE id = ?", {id, account}) ||
                // Its headquarters start in its creator's time zone, where one is set.
                !db.exec("INSERT INTO space_settings (space, key, value) SELECT ?, key, value FROM "
                         "space_settings WHERE space = ? AND key = 'timezone'",
                         {id, spacesOf(app, account).personal}))
                return ServiceApp::sendError(response, 500, "The workspace could not be made.");
            ServiceApp::sendJson(response, 200,
                                 QJsonObject{{"workspace", spaceObject({id, name, handle, std::string("team"),
                                                                        std::string("owner")})}});
        });
    return true;
}

} // namespace nolvar::service
