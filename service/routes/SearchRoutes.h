#pragma once

#include <string>

namespace nolvar::service {

class ServiceApp;

// GET /api/search: the chats of the current workspace whose titles hold the query, and the Brain entries the
// Brain list finds for the same words.
// Needs the chats and brain tables, so it is added after their areas.
bool addSearchRoutes(ServiceApp& app, std::string& error);

} // namespace nolvar::service
