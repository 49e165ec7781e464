/*
 * Carries out a decision on a chat's action card in the database. A card lives inside the JSON of
 * a stored message, so find scans the chat for it and settle writes the whole message back at the
 * position find gave. In between, carryOut adds the task or event and records its id in card_made
 * under the undo id, which is all takeBack gets to reach it later. setUp has to create that table
 * before carryOut or takeBack runs.
 */
#include "ChatCards.h"

#include "../ServiceApp.h"
#include "ChatStore.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

namespace nolvar::service::chatcards {

namespace {

// The primary key allows one made thing per undo id, so a second insert under the same one fails.
// The kind, 'task' or 'event', tells which table the id belongs to.
const char* const madeSchema = R"(
CREATE TABLE IF NOT EXISTS card_made (
    undo_id TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    id TEXT NOT NULL
))";

std::string newKey(const char* prefix) {
    return prefix + ServiceApp::randomKey().substr(0, 16);
}

// The account's current workspace, else its personal one: where the Tasks place looks.
std::string workspaceOf(Database& db, const std::string& account) {
    // A missing account row or an empty workspace falls through to the personal one.
    if (const auto rows = db.query("SELECT workspace FROM accounts WHERE id = ?", {account});
        rows && !rows->empty() && !Database::text(rows->front()[0]).empty())
        return Database::text(rows->front()[0]);
    if (const auto rows = db.query("SELECT w.id FROM workspaces w JOIN members m ON m.workspace = w.id "
                                   "WHERE m.account = ? AND w.kind = 'personal' LIMIT 1",
                                   {account});
        rows && !rows->empty())
        return Database::text(rows->front()[0]);
    return {};
}

// The value of each field: what the user confirmed, else what the card proposed.
QString valueOf(const QJsonObject& card, const QJsonObject& values, const char* key) {
    // A confirmed empty string still counts: with "due" sent as "" and a proposed "2026-03-05",
    // the result is empty, so the user can clear a field. A key that is absent or not a string
    // falls back to the card.
    if (values.value(key).isString())
        return values.value(key).toString().trimmed();
    for (const QJsonValue& field : card.value("fields").toArray())
        if (field.toObject().value("key").toString() == QLatin1String(key))
            return field.toObject().value("value").toString().trimmed();
    return {};
}

} // namespace

bool setUp(Database& db) {
    return db.exec(madeSchema);
}

std::optional<Found> find(Database& db, const std::string& chat, const QString& card) {
    // A message without a card yields an empty id below, so an empty card id would match the first
    // such message.
    if (chat.empty() || card.isEmpty())
        return std::nullopt;
    const auto rows =
        db.query("SELECT position, message FROM chat_messages WHERE chat = ? ORDER BY position", {chat});
    if (!rows)
        return std::nullopt;
    for (const auto& row : *rows) {
        // Text that doesn't parse becomes an empty object, whose card id is empty, so that row is
        // passed over.
        const QJsonObject message =
            QJsonDocument::fromJson(QByteArray::fromStdString(Database::text(row[1]))).object();
        if (message.value("card").toObject().value("id").toString() == card)
            return Found{Database::integer(row[0]), message};
    }
    return std::nullopt;
}

// The checks of title, day and time come before the first insert, so a refused card leaves nothing
// behind and can be confirmed again with better values.
QString carryOut(ServiceApp& app, const std::string& account, const std::string& undo,
                 const QJsonObject& card, const QJsonObject& values) {
    auto& db = app.database();
    const QString verb = card.value("verb").toString();
    const QString title = valueOf(card, values, "title");
    if (verb == QLatin1String("create_task")) {
        if (title.isEmpty())
            return QStringLiteral("Give the task a title.");
        const QString due = valueOf(card, values, "due");
        // The due day is optional, but one that is given has to exist: "2026-02-30" is refused.
        if (!due.isEmpty() && !QDate::fromString(due, Qt::ISODate).isValid())
            return QStringLiteral("That day isn't one we can read.");
        const std::string id = newKey("t");
        if (!db.exec("INSERT INTO tasks (id, workspace, title, due) VALUES (?, ?, ?, ?)",
                     {id, workspaceOf(db, account), title.toStdString(), due.toStdString()}) ||
            !db.exec("INSERT INTO card_made (undo_id, kind, id) VALUES (?, 'task', ?)", {undo, id}))
            return QStringLiteral("The task could not be added.");
        return {};
    }
    if (verb == QLatin1String("create_event")) {
        if (title.isEmpty())
            return QStringLiteral("Give the event a title.");
        const QString day = valueOf(card, values, "date");
        const QString time = valueOf(card, values, "time");
        const QDate date = QDate::fromString(day, Qt::ISODate);
        if (!date.isValid())
            return QStringLiteral("That day isn't one we can read.");
        // Without a time both ends stay the bare day: "2026-03-05" to "2026-03-05".
        QString start = day;
        QString end = day;
        if (!time.isEmpty()) {
            const QDateTime from =
                QDateTime::fromString(day + QLatin1Char('T') + time, QStringLiteral("yyyy-MM-dd'T'HH:mm"));
            if (!from.isValid())
                return QStringLiteral("That time isn't one we can read.");
            start = from.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm"));
            // A timed event lasts an hour: 14:30 on 2026-03-05 is stored as "2026-03-05T14:30" to
            // "2026-03-05T15:30", with no zone in the text.
            end = from.addSecs(3600).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm"));
        }
        const std::string id = newKey("ev-");
        if (!db.exec("INSERT INTO events (id, account, title, start_at, end_at) VALUES (?, ?, ?, ?, ?)",
                     {id, account, title.toStdString(), start.toStdString(), end.toStdString()}) ||
            !db.exec("INSERT INTO card_made (undo_id, kind, id) VALUES (?, 'event', ?)", {undo, id}))
            return QStringLiteral("The event could not be added.");
        return {};
    }
    // A verb that makes nothing here counts as success, so the caller goes on to settle the card.
    return {};
}

bool takeBack(Database& db, const std::string& undo) {
    const auto rows = db.query("SELECT kind, id FROM card_made WHERE undo_id = ?", {undo});
    // A card whose verb made nothing has no row, and its undo still succeeds.
    if (!rows || rows->empty())
        return true;
    const std::string kind = Database::text(rows->front()[0]);
    const std::string id = Database::text(rows->front()[1]);
    // The row is marked, not deleted, and card_made keeps its entry, so a second call sets the
    // same mark again.
    if (kind == "task")
        return db.exec("UPDATE tasks SET deleted = 1 WHERE id = ?", {id});
    if (kind == "event")
        return db.exec("UPDATE events SET removed = 1 WHERE id = ?", {id});
    return true;
}

// The found message must be fresh: the whole of it is written back, so a change stored since find
// would be lost.
bool settle(Database& db, const std::string& chat, const Found& found, const QString& state,
            const QString& receipt, const QString& undo) {
    QJsonObject card = found.card();
    card.insert("state", state);
    card.insert("receipt", receipt);
    card.insert("undo_id", undo);
    QJsonObject message = found.message;
    // card() returned a copy, so the changed card has to be put back into the message; the
    // message's other members stay as they were.
    message.insert("card", card);
    return chatstore::put(db, chat, found.position, message);
}

} // namespace nolvar::service::chatcards
