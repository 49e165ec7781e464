/*
 * Reads and writes the messages of a chat, each stored as JSON text under its chat and position.
 * Positions give the order of the thread and are also the address for changing a message:
 * chatcards finds one, edits its object and puts it back in the same place.
 */
#pragma once

#include "../Database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <string>

namespace nolvar::service::chatstore {

// The messages of each chat, one row per position, each kept as the JSON object the app reads.
inline constexpr const char* schema = R"(
CREATE TABLE IF NOT EXISTS chat_messages (
    chat TEXT NOT NULL,
    position INTEGER NOT NULL,
    message TEXT NOT NULL,
    PRIMARY KEY (chat, position)
))";

// A failed read gives the same empty array as a chat without messages.
inline QJsonArray messages(Database& db, const std::string& chat) {
    QJsonArray list;
    const auto rows = db.query("SELECT message FROM chat_messages WHERE chat = ? ORDER BY position", {chat});
    if (!rows)
        return list;
    for (const auto& row : *rows)
        list.append(QJsonDocument::fromJson(QByteArray::fromStdString(Database::text(row[0]))).object());
    return list;
}

// Replaces whatever is at that position, so the caller has to pass the complete message and not
// just the changed members.
inline bool put(Database& db, const std::string& chat, qint64 position, const QJsonObject& message) {
    return db.exec(
        "INSERT OR REPLACE INTO chat_messages (chat, position, message) VALUES (?, ?, ?)",
        {chat, std::int64_t(position), QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString()});
}

// Empty when there is no such row; a row whose text doesn't parse gives an empty object instead.
inline std::optional<QJsonObject> message(Database& db, const std::string& chat, qint64 position) {
    const auto rows = db.query("SELECT message FROM chat_messages WHERE chat = ? AND position = ?",
                               {chat, std::int64_t(position)});
    if (!rows || rows->empty())
        return std::nullopt;
    return QJsonDocument::fromJson(QByteArray::fromStdString(Database::text(rows->front()[0]))).object();
}

} // namespace nolvar::service::chatstore
