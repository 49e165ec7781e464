#pragma once

#include <QJsonObject>

#include <string>

namespace nolvar::service {

class Database;

// Keeps what a new Brain entry was sent with beside its row of `brain`: its kind, transcript, notes, the
// picture's texts; a séance's summary starts pending and is written a few seconds later.
void rememberEntry(Database& db, const std::string& id, const QJsonObject& body);

} // namespace nolvar::service
