#pragma once

#include "Faults.h"
#include "RepeatedChanges.h"

#include <QJsonObject>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace nolvar::service {

class Database;
class RoutedServer;

// The standalone service: an HTTP server on 127.0.0.1 whose state lives in one SQLite file. Each area of
// paths (routes/) sets up its own tables and handlers when the app is created.
class ServiceApp {
public:
    // Opens (or creates) the state file and sets up every area; nullptr with a reason when that fails.
    static std::unique_ptr<ServiceApp> create(const std::string& databasePath, std::string& error);
    ~ServiceApp();

    ServiceApp(const ServiceApp&) = delete;
    ServiceApp& operator=(const ServiceApp&) = delete;

    // Listens on 127.0.0.1 (port 0 picks a free one) and serves on threads of its own.
    bool start(int port, std::string& error);
    int port() const;
    // Ends serving and returns once every worker is done; replies under way are cut short. Idempotent.
    void stop();

    Database& database();
    RoutedServer& server();
    // The requests to fail on purpose; none unless a test sets them.
    Faults& faults();

    // The one place where a request's bearer token is checked: every path under /api/ but the usage
    // analytics needs the token of a signed-in device. A refusal fills the response (401) and returns false.
    bool authorised(const httplib::Request& request, httplib::Response& response) const;
    // The account whose device token the request carries; none without a valid one.
    std::optional<std::string> accountOf(const httplib::Request& request) const;
    // Mints a device token for an account. Only the token's digest is stored.
    std::string issueToken(const std::string& account, const std::string& device);
    // Forgets the token the request carries; false when it carried none that was known.
    bool revokeToken(const httplib::Request& request);

    // The account the service starts with, which the door page signs in.
    static constexpr const char* localAccount = "local";
    // 32 random bytes in URL-safe Base64 without padding.
    static std::string randomKey();
    // The hexadecimal SHA-256 digest of a text, the form in which secrets are kept.
    static std::string digest(const std::string& text);
    // "http://127.0.0.1:<port>".
    std::string origin() const;

    // Waits ms milliseconds unless the service stops first; false when it stops. For replies written over
    // time, so that none holds up the shutdown.
    bool pause(int ms);

    static void sendJson(httplib::Response& response, int status, const QJsonObject& body);
    static void sendError(httplib::Response& response, int status, const QString& message);

private:
    explicit ServiceApp(std::unique_ptr<Database> database);
    // Answers a request a fault takes; false when the routes are to answer it.
    bool answerFault(const httplib::Request& request, httplib::Response& response);
    // Answers a change sent again with the key of one already handled; false when the routes are to
    // answer it.
    bool answerRepeat(const httplib::Request& request, httplib::Response& response);
    // Keeps the reply of a keyed change once its route has answered.
    void keepRepeat(const httplib::Response& response);
    // Once the routes have handled a request: holds back or loses the reply of a request whose fault comes
    // after it was handled.
    void afterRoutes(const httplib::Request& request, httplib::Response& response);

    std::unique_ptr<Database> m_database;
    std::unique_ptr<RoutedServer> m_server;
    Faults m_faults;
    RepeatedChanges m_repeats;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
};

} // namespace nolvar::service
