/*
 * Keeps suggested follow-ups as cards and turns accepted ones into tasks. A card starts open in
 * propose; decide moves it to off or done, and undo moves done to undone. The task and undo ids
 * that decide stores on the card are what undo later works from. decide and undo return false,
 * with the response untouched, when the lookup fails or finds no card of that account; the caller
 * must then answer. True means the response is already filled in, be it success or error. setUp
 * has to run first.
 */
#include "FollowUpCards.h"

#include "../ServiceApp.h"

#include <QUuid>

#include <httplib.h>

namespace nolvar::service::followups {

namespace {

const char* const schema = R"(
CREATE TABLE IF NOT EXISTS followup_cards (
    id TEXT PRIMARY KEY,
    account TEXT NOT NULL,
    memory_id TEXT NOT NULL,
    title TEXT NOT NULL,
    state TEXT NOT NULL DEFAULT 'open',
    task TEXT NOT NULL DEFAULT '',
    undo_id TEXT NOT NULL DEFAULT ''
))";

std::string newId(const char* prefix) {
    // Id128 gives 32 hex digits without dashes, of which 12 are kept, so "card-" yields a
    // 17-character id and "t" a 13-character one.
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString();
}

} // namespace

bool setUp(Database& db) {
    return db.exec(schema);
}

std::string propose(Database& db, const std::string& account, const std::string& entry,
                    const QString& title) {
    // Asking again offers the same open cards, so undecided ones do not pile up.
    const auto open =
        db.query("SELECT id FROM followup_cards WHERE account = ? AND memory_id = ? AND title = ? "
                 "AND state = 'open' LIMIT 1",
                 {account, entry, title.toStdString()});
    // Only an open card with exactly this title is reused; once it is decided, the same title gets
    // a new card. A failed lookup also goes on to the insert, and an empty id tells the caller
    // that the insert failed.
    if (open && !open->empty())
        return Database::text(open->front()[0]);
    const std::string card = newId("card-");
    if (!db.exec("INSERT INTO followup_cards (id, account, memory_id, title) VALUES (?, ?, ?, ?)",
                 {card, account, entry, title.toStdString()}))
        return {};
    return card;
}

bool decide(ServiceApp& app, const std::string& account, const std::string& card, const QString& action,
            const QJsonObject& payload, httplib::Response& response) {
    auto& db = app.database();
    const auto rows = db.query(
        "SELECT memory_id, title, state FROM followup_cards WHERE id = ? AND account = ?", {card, account});
    if (!rows || rows->empty())
        return false;
    const auto& row = rows->front();
    // Without this check, repeating an accept request would add a second task for the same card.
    if (Database::text(row[2]) != "open") {
        ServiceApp::sendError(response, 409, "That card was already decided.");
        return true;
    }
    // Any action other than "cancel" accepts the card.
    if (action == "cancel") {
        if (!db.exec("UPDATE followup_cards SET state = 'off' WHERE id = ?", {card}))
            ServiceApp::sendError(response, 500, "The card could not be put aside.");
        else
            ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
        return true;
    }
    const std::string entry = Database::text(row[0]);
    // The payload may reword the task: "  Call back " becomes "Call back", while a missing,
    // non-string or blank title falls back to the card's own.
    QString title = payload.value("title").toString().trimmed();
    if (title.isEmpty())
        title = QString::fromStdString(Database::text(row[1]));
    // The task goes with its entry, into the entry's space; the account's workspace when the entry is gone.
    std::string workspace;
    std::string entryTitle;
    if (const auto found = db.query("SELECT workspace_id, title FROM brain WHERE id = ?", {entry});
        found && !found->empty()) {
        workspace = Database::text(found->front()[0]);
        entryTitle = Database::text(found->front()[1]);
    } else if (const auto spaces = db.query("SELECT workspace FROM accounts WHERE id = ?", {account});
               spaces && !spaces->empty()) {
        workspace = Database::text(spaces->front()[0]);
    }
    const std::string task = newId("t");
    const std::string undoId = newId("u");
    // The order matters: || stops at the first failure, so the card is marked done only once its
    // task exists.
    if (!db.exec("INSERT INTO tasks (id, workspace, title, memory_id, memory_title) VALUES (?, ?, ?, ?, ?)",
                 {task, workspace, title.toStdString(), entry, entryTitle}) ||
        !db.exec("UPDATE followup_cards SET state = 'done', task = ?, undo_id = ? WHERE id = ?",
                 {task, undoId, card})) {
        ServiceApp::sendError(response, 500, "The task could not be added.");
        return true;
    }
    ServiceApp::sendJson(
        response, 200,
        QJsonObject{{"text", "Added “" + title + "”"}, {"undo_id", QString::fromStdString(undoId)}});
    return true;
}

bool undo(ServiceApp& app, const std::string& account, const std::string& undoId,
          httplib::Response& response) {
    auto& db = app.database();
    const auto rows = db.query("SELECT id, task, state FROM followup_cards WHERE undo_id = ? AND account = ?",
                               {undoId, account});
    if (!rows || rows->empty())
        return false;
    const auto& row = rows->front();
    // The undo id stays on the card after an undo, so a second attempt still finds the row and
    // gets 409 instead of false.
    if (Database::text(row[2]) != "done") {
        ServiceApp::sendError(response, 409, "That was already undone.");
        return true;
    }
    // The task's row is kept and only flagged as deleted. The card becomes undone, not open, so
    // decide will refuse it from then on.
    if (!db.exec("UPDATE tasks SET deleted = 1 WHERE id = ?", {Database::text(row[1])}) ||
        !db.exec("UPDATE followup_cards SET state = 'undone' WHERE id = ?", {Database::text(row[0])})) {
        ServiceApp::sendError(response, 500, "It could not be undone.");
        return true;
    }
    ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    return true;
}

} // namespace nolvar::service::followups
