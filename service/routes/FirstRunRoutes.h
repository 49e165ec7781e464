#pragma once

#include <QJsonObject>

#include <string>

namespace httplib {
struct Response;
}

namespace nolvar::service {

class ServiceApp;

// The first-run welcome is the account's, not a space's: PUT /api/settings with "welcome" lands here, and
// {"welcome": "done"} dismisses it for good.
void answerWelcome(ServiceApp& app, const std::string& account, const QJsonObject& body,
                   httplib::Response& response);

} // namespace nolvar::service
