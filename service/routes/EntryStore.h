#pragma once

#include <QJsonObject>

#include <optional>
#include <string>

namespace nolvar::service {

class Database;
class ServiceApp;

// Keeps what a new Brain entry was sent with beside its row of `brain`: its kind, transcript, notes, the
// picture's texts; a séance's summary starts pending and is written a few seconds later.
void rememberEntry(Database& db, const std::string& id, const QJsonObject& body);

// The entry as its page shows it (the page's "memory"), its summary written when its time has come; none when
// there is no such entry.
std::optional<QJsonObject> shownEntry(ServiceApp& app, const std::string& id);

// The entry as it is kept, its summary as far as it is written (reading it writes nothing); none when there
// is no such entry.
std::optional<QJsonObject> keptEntry(Database& db, const std::string& id);

} // namespace nolvar::service
