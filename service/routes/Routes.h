#pragma once

#include <string>

namespace nolvar::service {

class ServiceApp;

// Each area of paths creates its tables (and seed rows) and registers its handlers; false with a reason
// when its tables cannot be set up.
bool addAuthRoutes(ServiceApp& app, std::string& error);
bool addWorkspaceRoutes(ServiceApp& app, std::string& error);
bool addMeRoutes(ServiceApp& app, std::string& error);
bool addChatRoutes(ServiceApp& app, std::string& error);
bool addConnectorRoutes(ServiceApp& app, std::string& error);
bool addAnalyticsRoutes(ServiceApp& app, std::string& error);
bool addAskRoutes(ServiceApp& app, std::string& error);
bool addBrainRoutes(ServiceApp& app, std::string& error);
bool addSeanceRoutes(ServiceApp& app, std::string& error);
bool addComposerRoutes(ServiceApp& app, std::string& error);
bool addCalendarRoutes(ServiceApp& app, std::string& error);
bool addPeopleRoutes(ServiceApp& app, std::string& error);
bool addSettingsRoutes(ServiceApp& app, std::string& error);
bool addEntryPartRoutes(ServiceApp& app, std::string& error);
bool addFirstRunRoutes(ServiceApp& app, std::string& error);
bool addBrainListRoutes(ServiceApp& app, std::string& error);
// When a séance kept now has its summary written (ms since the epoch).
long long brainSummaryDue();
// Writes the summaries whose time has come of the entries in the account's spaces, as their pages show them.
void writeDueSummaries(ServiceApp& app, const std::string& account);
bool addChatScreenRoutes(ServiceApp& app, std::string& error);
bool addEntryRoutes(ServiceApp& app, std::string& error);
bool addUsageRoutes(ServiceApp& app, std::string& error);
bool addSpaceTabRoutes(ServiceApp& app, std::string& error);
bool addIntegrationRoutes(ServiceApp& app, std::string& error);
bool addSharePageRoutes(ServiceApp& app, std::string& error);

} // namespace nolvar::service
