#pragma once

#include <string>

namespace nolvar::service {

class ServiceApp;

// Each area of paths creates its tables (and seed rows) and registers its handlers; false with a reason
// when its tables cannot be set up.
bool addAnalyticsRoutes(ServiceApp& app, std::string& error);
bool addAskRoutes(ServiceApp& app, std::string& error);
bool addBrainRoutes(ServiceApp& app, std::string& error);

} // namespace nolvar::service
