#pragma once

#include <QJsonObject>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace nolvar::service {

class Database;
class LoopbackServer;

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
    httplib::Server& server();

    // The one place where a request's bearer token is checked. There is no sign-in yet, so every request
    // passes; a refusal fills the response and returns false.
    bool authorised(const httplib::Request& request, httplib::Response& response) const;

    // Waits ms milliseconds unless the service stops first; false when it stops. For replies written over
    // time, so that none holds up the shutdown.
    bool pause(int ms);

    static void sendJson(httplib::Response& response, int status, const QJsonObject& body);
    static void sendError(httplib::Response& response, int status, const QString& message);

private:
    explicit ServiceApp(std::unique_ptr<Database> database);

    std::unique_ptr<Database> m_database;
    std::unique_ptr<LoopbackServer> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
};

} // namespace nolvar::service
