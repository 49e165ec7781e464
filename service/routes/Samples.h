#pragma once

#include <functional>
#include <string>

namespace nolvar::service {

class Database;

// Writes a set of sample rows once into a state file, so that what the user deletes of them stays deleted.
// `set` names the rows for good; `table` is the table they go into. A state file from before sets were
// recorded had its samples written at every start: when it held that table, it holds them already (or the
// user has deleted them since), and they are only recorded. False when they could not be written.
bool seedOnce(Database& db, const std::string& set, const std::string& table,
              const std::function<bool()>& write);

} // namespace nolvar::service
