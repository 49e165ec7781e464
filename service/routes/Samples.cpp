/*
 * Runs a writer of sample rows once per set name, with the name recorded in the same transaction,
 * so a set whose write returned false is not marked as done.
 */
#include "Samples.h"

#include "../Database.h"

namespace nolvar::service {

bool seedOnce(Database& db, const std::string& set, const std::string& table,
              const std::function<bool()>& write) {
    if (!db.exec("CREATE TABLE IF NOT EXISTS samples_seeded (name TEXT PRIMARY KEY)"))
        return false;
    const auto seeded = db.query("SELECT 1 FROM samples_seeded WHERE name = ?", {set});
    if (!seeded)
        return false;
    if (!seeded->empty())
        return true;
    // Both answers are about the file as it was opened, so the CREATE above doesn't make an older
    // file look new.
    const bool writtenBefore = !db.heldAtOpen("samples_seeded") && db.heldAtOpen(table);
    return db.transaction([&] {
        return (writtenBefore || write()) && db.exec("INSERT INTO samples_seeded (name) VALUES (?)", {set});
    });
}

} // namespace nolvar::service
