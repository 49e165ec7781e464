#include "ServiceApp.h"

#include "Database.h"
#include "RoutedServer.h"
#include "routes/Routes.h"
#include "routes/SearchRoutes.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <array>

#include <chrono>

namespace nolvar::service {

std::unique_ptr<ServiceApp> ServiceApp::create(const std::string& databasePath, std::string& error) {
    auto database = Database::open(databasePath, error);
    if (!database)
        return nullptr;
    std::unique_ptr<ServiceApp> app(new ServiceApp(std::move(database)));
    // One area of paths a line.
    const auto areas = {
        addAuthRoutes,      addWorkspaceRoutes,   addMeRoutes,         addChatRoutes,   addConnectorRoutes,
        addAnalyticsRoutes, addAskRoutes,         addBrainRoutes,      addSearchRoutes, addSeanceRoutes,
        addComposerRoutes,  addBrainListRoutes,   addCalendarRoutes,   addPeopleRoutes, addSettingsRoutes,
        addEntryPartRoutes, addFirstRunRoutes,    addChatScreenRoutes, addEntryRoutes,  addUsageRoutes,
        addSpaceTabRoutes,  addIntegrationRoutes, addSharePageRoutes,
    };
    for (const auto add : areas) {
        if (!add(*app, error))
            return nullptr;
    }
    return app;
}

ServiceApp::ServiceApp(std::unique_ptr<Database> database)
    : m_database(std::move(database)), m_server(std::make_unique<RoutedServer>()) {
    m_server->new_task_queue = [] { return new httplib::ThreadPool(16); };
    // An idle kept-alive connection holds a worker until this runs out, and the shutdown waits for it.
    m_server->set_keep_alive_timeout(2);
    m_server->set_tcp_nodelay(true);
    // Every failure answers with an {"error"} object, also those that httplib makes itself (no route).
    const httplib::Server::HandlerWithResponse errorBody = [](const httplib::Request&,
                                                              httplib::Response& response) {
        if (!response.body.empty() || response.content_provider_)
            return httplib::Server::HandlerResponse::Unhandled;
        sendError(response, response.status,
                  response.status == 404 ? "Not found"
                                         : "The service could not do this just now. Try again.");
        return httplib::Server::HandlerResponse::Handled;
    };
    m_server->set_error_handler(errorBody);
    m_server->set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            sendError(response, 500, "Something went wrong on the service's side. Try again.");
        });
    m_server->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        return answerFault(request, response) ? httplib::Server::HandlerResponse::Handled
                                              : httplib::Server::HandlerResponse::Unhandled;
    });
    m_server->set_post_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        stallReply(request, response);
    });
}

namespace {

// The stalled-reply fault the request being handled on this worker took; a worker handles one at a time.
thread_local std::optional<Fault> stalled;

} // namespace

void ServiceApp::stallReply(const httplib::Request& request, httplib::Response& response) {
    if (!stalled)
        return;
    const Fault fault = *stalled;
    stalled.reset();
    const int socket = connectionSocket(request.local_port, request.remote_port);
    const auto hungUp = [socket] { return socket >= 0 && peerClosed(socket); };
    if (!response.content_provider_) {
        if (!m_faults.wait(fault, hungUp))
            sendError(response, 503, "The service stopped before it finished this. Try again.");
        return;
    }
    // A reply written over time is held before its first piece, while the client waits for it.
    auto waited = std::make_shared<bool>(false);
    response.content_provider_ = [this, fault, hungUp, waited, write = std::move(response.content_provider_)](
                                     std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        if (!*waited) {
            *waited = true;
            if (!m_faults.wait(fault, hungUp))
                return false;
        }
        return write(offset, length, sink);
    };
}

bool ServiceApp::answerFault(const httplib::Request& request, httplib::Response& response) {
    // Matched as sent, before percent-decoding, as the stand-in's patterns are.
    stalled.reset();
    const auto fault = m_faults.take(request.method, request.target.substr(0, request.target.find('?')));
    if (!fault)
        return false;
    if (fault->kind == Fault::Kind::stall) {
        stalled = fault;
        return false;
    }
    // A late request, and a refusal or a drop given a delay, wait first: a refusal held that way is a
    // request that failed on the service's side after a while, as a slow service's does.
    const bool waits = fault->kind == Fault::Kind::late || fault->delayMs != 0;
    const int socket = waits ? connectionSocket(request.local_port, request.remote_port) : -1;
    if (waits && !m_faults.wait(*fault, [socket] { return socket >= 0 && peerClosed(socket); })) {
        sendError(response, 503, "The service stopped before it finished this. Try again.");
    } else if (fault->kind == Fault::Kind::late) {
        return false;
    } else if (fault->kind == Fault::Kind::refuse) {
        sendError(response, fault->status, QString::fromStdString(fault->message));
    } else {
        // One byte more is declared than is ever written: the client sees the connection drop.
        response.status = 200;
        response.set_content_provider(1, "application/json",
                                      [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    }
    // The body was never read, so the connection cannot carry another request.
    response.set_header("Connection", "close");
    return true;
}

ServiceApp::~ServiceApp() {
    stop();
}

bool ServiceApp::start(int port, std::string& error) {
    if (m_thread.joinable()) {
        error = "The service is already running";
        return false;
    }
    m_port = m_server->bindLoopback(port);
    if (m_port <= 0) {
        error = "Cannot listen on 127.0.0.1:" + std::to_string(port);
        return false;
    }
    m_thread = std::thread([server = m_server.get()] { server->listen_after_bind(); });
    // stop() only takes effect once the accept loop runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!m_server->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

int ServiceApp::port() const {
    return m_port;
}

void ServiceApp::stop() {
    m_faults.stop();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

Database& ServiceApp::database() {
    return *m_database;
}

RoutedServer& ServiceApp::server() {
    return *m_server;
}

Faults& ServiceApp::faults() {
    return m_faults;
}

namespace {

std::optional<std::string> bearerToken(const httplib::Request& request) {
    const std::string value = request.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (value.size() <= prefix.size() || value.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    return value.substr(prefix.size());
}

} // namespace

bool ServiceApp::authorised(const httplib::Request& request, httplib::Response& response) const {
    const bool open = request.path.rfind("/api/", 0) != 0 || request.path == "/api/analytics";
    if (open || accountOf(request))
        return true;
    sendError(response, 401, "Sign in again.");
    return false;
}

std::optional<std::string> ServiceApp::accountOf(const httplib::Request& request) const {
    const auto token = bearerToken(request);
    if (!token)
        return std::nullopt;
    const auto rows = m_database->query("SELECT account FROM tokens WHERE digest = ?", {digest(*token)});
    if (!rows || rows->empty())
        return std::nullopt;
    return Database::text(rows->front()[0]);
}

std::string ServiceApp::issueToken(const std::string& account, const std::string& device) {
    const std::string token = randomKey();
    m_database->exec("INSERT INTO tokens (digest, account, device) VALUES (?, ?, ?)",
                     {digest(token), account, device});
    return token;
}

bool ServiceApp::revokeToken(const httplib::Request& request) {
    const auto token = bearerToken(request);
    if (!token || !accountOf(request))
        return false;
    return m_database->exec("DELETE FROM tokens WHERE digest = ?", {digest(*token)});
}

std::string ServiceApp::randomKey() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof words);
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

std::string ServiceApp::digest(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string ServiceApp::origin() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

bool ServiceApp::pause(int ms) {
    std::unique_lock lock(m_mutex);
    return !m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

void ServiceApp::sendJson(httplib::Response& response, int status, const QJsonObject& body) {
    response.status = status;
    response.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                         "application/json");
}

void ServiceApp::sendError(httplib::Response& response, int status, const QString& message) {
    sendJson(response, status, QJsonObject{{"error", message}});
}

} // namespace nolvar::service
