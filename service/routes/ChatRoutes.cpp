/*
 * Sets up the tables of the chats and serves listing, opening, renaming and deleting them. At
 * start the tables are created, older ones gain their account column, and the samples go in last
 * because they write to both chats and chat_messages. The list is narrowed by its own query to the
 * account and its current workspace, while the routes for a single chat first ask reached and stop
 * when it says no. The messages themselves are read through chatstore.
 */
#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "ChatStore.h"
#include "Owned.h"
#include "RouteKit.h"
#include "Samples.h"
#include "Spaces.h"

#include <QJsonArray>
#include <QJsonObject>

#include <httplib.h>

namespace nolvar::service {

namespace {

// The account defaults to 'local', which is how the sample chats, inserted without an account, get
// their owner. The default for updated_at has the same form as the samples' times, UTC with
// milliseconds, so these sort by time when compared as text.
const char* const chatSchema = R"(
CREATE TABLE IF NOT EXISTS chats (
    id TEXT PRIMARY KEY,
    workspace TEXT NOT NULL,
    title TEXT NOT NULL,
    snippet TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    account TEXT NOT NULL DEFAULT 'local'
))";

// A chat is its account's own, also in a team workspace. A state file from before kept no account: each chat
// goes to the account of the workspace it was asked in.
const char* const chatAccount = "ALTER TABLE chats ADD COLUMN account TEXT NOT NULL DEFAULT 'local'";

// A table just made by chatSchema already has the column and is left alone. For an older one,
// adding the column and filling it share a transaction: if the column stayed without its values,
// the next start would find it there and skip the fill, leaving each old chat with 'local'.
bool addChatAccounts(Database& db) {
    return hasColumn(db, "chats", "account") || db.transaction([&] {
        return db.exec(chatAccount) &&
               db.exec("UPDATE chats SET account = " + spaceKeeper("chats.workspace"));
    });
}

// The account is not among the columns, so the table's default applies. OR IGNORE keeps a chat
// that already has the id.
const char* const chatSeed =
    "INSERT OR IGNORE INTO chats (id, workspace, title, snippet, updated_at) VALUES (?, ?, ?, ?, ?)";

// The steps are chained with &&, so the first failure stops the rest and is what the caller sees.
bool chatSamples(Database& db) {
    const std::string personal = "personal-local";
    return db.exec(chatSeed, {std::string("welcome-chat"), personal, std::string("What Nolvar can do"),
                              std::string("Ask about your séances, notes and tasks."),
                              std::string("2026-03-01T09:00:00.000Z")}) &&
           db.exec(chatSeed,
                   {std::string("plans-chat"), personal, std::string("Plans for the week"),
                    std::string("Three things stand out."), std::string("2026-02-27T16:30:00.000Z")}) &&
           // The welcome chat holds one exchange, so that opening it shows a thread.
           db.execEach(
               "INSERT OR IGNORE INTO chat_messages (chat, position, message) VALUES (?, ?, ?)",
               {{std::string("welcome-chat"), std::int64_t(0),
                 std::string(R"({"role":"u","text":"What can you do?"})")},
                {std::string("welcome-chat"), std::int64_t(1),
                 std::string(R"({"role":"m","text":"Ask about your séances, notes and tasks. Type @ to )"
                             R"(ask about one of them.","choices":["Show my notes","Plan my day"]})")}});
}

} // namespace

// Returns false with the reason in error when a table can't be set up, and then no route has been
// registered. The handlers keep a reference to app, so it has to outlive the server's use of them.
bool addChatRoutes(ServiceApp& app, std::string& error) {
    auto& db = app.database();
    // The order matters: addChatAccounts needs the chats table, and the samples need the account
    // column and the chat_messages table. The || stops at the first step that fails, so lastError
    // is read right after it.
    if (!db.exec(chatSchema) || !addChatAccounts(db) || !db.exec(chatstore::schema) ||
        !seedOnce(db, "chats", "chats", [&] { return chatSamples(db); })) {
        error = "Cannot set up the chat tables: " + db.lastError();
        return false;
    }

    // The account's chats in its current workspace, newest first.
    app.server().Get("/api/chats", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        // The join ties the chat's workspace to the one the account is in now, so switching
        // workspace changes the list. The test on c.account keeps out colleagues' chats in a
        // shared workspace.
        const auto rows =
            app.database().query("SELECT c.id, c.title, c.snippet, c.updated_at FROM chats c "
                                 "JOIN accounts a ON a.workspace = c.workspace "
                                 "WHERE a.id = ? AND c.account = a.id ORDER BY c.updated_at DESC",
                                 {app.accountOf(request).value_or("")});
        if (!rows)
            return ServiceApp::sendError(response, 500, "The chats could not be read.");
        QJsonArray chats;
        for (const auto& row : *rows)
            chats.append(QJsonObject{{"id", QString::fromStdString(Database::text(row[0]))},
                                     {"title", QString::fromStdString(Database::text(row[1]))},
                                     {"snippet", QString::fromStdString(Database::text(row[2]))},
                                     {"updated_at", QString::fromStdString(Database::text(row[3]))}});
        ServiceApp::sendJson(response, 200, QJsonObject{{"chats", chats}});
    });

    // One stored chat with its messages.
    app.server().Get(R"(/api/chats/([^/]+))", [&app](const httplib::Request& request,
                                                     httplib::Response& response) {
        // When reached says no, the handler ends without sending anything itself.
        if (!reached(app, Owned::chat, request, response))
            return;
        // The group takes no slash, so /api/chats/plans-chat matches here with "plans-chat", while
        // /api/chats/plans-chat/share does not match and is left to its own route.
        const std::string id = request.matches[1];
        const auto rows = app.database().query("SELECT title FROM chats WHERE id = ?", {id});
        // The chat has already passed reached, so a missing row here is answered as a failed read
        // and not as an unknown chat.
        if (!rows || rows->empty())
            return ServiceApp::sendError(response, 500, "The chat could not be read.");
        ServiceApp::sendJson(response, 200,
                             QJsonObject{{"chat", QJsonObject{{"id", QString::fromStdString(id)},
                                                              {"title", QString::fromStdString(Database::text(
                                                                            rows->front()[0]))},
                                                              {"msgs", chatstore::messages(app.database(), id)}}}});
    });

    app.server().Patch(
        R"(/api/chats/([^/]+))", [&app](const httplib::Request& request, httplib::Response& response) {
            if (!reached(app, Owned::chat, request, response))
                return;
            const std::string id = request.matches[1];
            const auto body = jsonObject(request.body);
            // A body that is no JSON object, a missing title, a title that is no string and a
            // blank one all end up empty and get the same 400.
            const auto title = body ? body->value("title").toString().trimmed() : QString();
            if (title.isEmpty())
                return ServiceApp::sendError(response, 400, "Give the chat a title.");
            // updated_at stays as it is, so renaming a chat doesn't move it in the list.
            if (!app.database().exec("UPDATE chats SET title = ? WHERE id = ?", {title.toStdString(), id}))
                return ServiceApp::sendError(response, 500, "The chat could not be renamed.");
            ServiceApp::sendJson(response, 200,
                                 QJsonObject{{"id", QString::fromStdString(id)}, {"title", title}});
        });

    app.server().Delete(R"(/api/chats/([^/]+))",
                        [&app](const httplib::Request& request, httplib::Response& response) {
                            if (!reached(app, Owned::chat, request, response))
                                return;
                            const std::string id = request.matches[1];
                            auto& db = app.database();
                            // Its share link stops working with it.
                            if (!db.transaction([&] {
                                    // The tables declare no foreign keys, so deleting the chat
                                    // would not clear its messages or link; each is deleted by
                                    // name. In one transaction, a failure can't leave a chat that
                                    // has lost its messages. The chat_shares table is created by
                                    // addChatScreenRoutes, which must have run before a chat is
                                    // deleted.
                                    return db.exec("DELETE FROM chat_messages WHERE chat = ?", {id}) &&
                                           db.exec("DELETE FROM chat_shares WHERE chat = ?", {id}) &&
                                           db.exec("DELETE FROM chats WHERE id = ?", {id});
                                }))
                                return ServiceApp::sendError(response, 500, "The chat could not be deleted.");
                            ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
                        });
    return true;
}

} // namespace nolvar::service
