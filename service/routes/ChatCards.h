#pragma once

#include "../Database.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <string>

namespace nolvar::service {

class ServiceApp;

// What a decision on a chat's action card does: the card kept in its message says how it was decided, so a
// reopened chat shows it settled, and a confirmed card makes what it proposed (a task, an event), which its
// undo takes back.
namespace chatcards {

bool setUp(Database& db);

// The stored message of the chat that holds the card, with its position.
struct Found {
    qint64 position = 0;
    QJsonObject message;
    QJsonObject card() const { return message.value("card").toObject(); }
};
std::optional<Found> find(Database& db, const std::string& chat, const QString& card);

// Makes what a confirmed card proposes from the values the user confirmed (over the card's own field
// values), and keeps it under `undo`. Empty when it was made (or the verb makes nothing here); else why not.
QString carryOut(ServiceApp& app, const std::string& account, const std::string& undo,
                 const QJsonObject& card, const QJsonObject& values);
// Takes back what the confirmation kept under `undo` made.
bool takeBack(Database& db, const std::string& undo);

// Writes the decision into the card of its message.
bool settle(Database& db, const std::string& chat, const Found& found, const QString& state,
            const QString& receipt, const QString& undo);

} // namespace chatcards

} // namespace nolvar::service
