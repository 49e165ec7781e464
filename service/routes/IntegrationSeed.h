#pragma once

#include "../Database.h"

#include <string>

namespace nolvar::service {

// Gives the space the connections and integration rows it starts with, the first time any path reads them,
// so that every path finds the same ones; false when they cannot be written.
bool seedIntegrations(Database& db, const std::string& space);

} // namespace nolvar::service
