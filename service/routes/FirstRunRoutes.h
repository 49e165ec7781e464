#pragma once

#include <QJsonObject>

#include <string>

namespace httplib {
struct Response;
}

namespace nolvar::service {

class Database;
class ServiceApp;

// Whether the account has dismissed the first-run welcome.
bool welcomeDismissed(Database& db, const std::string& account);

// The first-run welcome is the account's, not a space's: PUT /api/settings with "welcome" lands here, and
// {"welcome": "done"} dismisses it for good.
void answerWelcome(ServiceApp& app, const std::string& account, const QJsonObject& body,
                   httplib::Response& response);

} // namespace nolvar::service
