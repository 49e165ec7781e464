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
    if (!app->m_repeats.setUp(error))
        return nullptr;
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
    : m_database(std::move(database)), m_server(std::make_unique<RoutedServer>()), m_repeats(*m_database) {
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
    m_server->setAround(
        [this](const httplib::Request& request, httplib::Response& response) {
            return answerRepeat(request, response);
        },
        [this](const httplib::Request&, const httplib::Response& response) { keepRepeat(response); });
    m_server->set_post_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        afterRoutes(request, response);
    });
}

namespace {

// What the request being handled on this worker left for after its routes: the fault that comes once it is
// handled, and the key of a change whose reply is to be kept. A worker handles one request at a time.
thread_local std::optional<Fault> faultAfter;
thread_local std::optional<RepeatedChanges::Key> keyed;

// Closes the connection once the head and none of the body is written.
void dropReply(httplib::Response& response) {
    response.status = 200;
    response.body.clear();
    // One byte more is declared than is ever written: the client sees the connection drop.
    response.set_content_provider(1, "application/json",
                                  [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
}

// A reply that takes the place of the one the routes made, once httplib has set that one's head.
void replaceReply(httplib::Response& response) {
    response.content_provider_ = nullptr;
    response.content_length_ = 0;
    response.is_chunked_content_provider_ = false;
    response.body.clear();
    for (const char* name :
         {"Content-Length", "Content-Type", "Content-Encoding", "Transfer-Encoding", "Connection", "Vary"})
        response.headers.erase(name);
}

} // namespace

bool ServiceApp::answerRepeat(const httplib::Request& request, httplib::Response& response) {
    const std::string key = request.get_header_value("Idempotency-Key");
    if (key.empty() || request.method == "GET")
        return false;
    const auto account = accountOf(request);
    if (!account)
        return false;
    const RepeatedChanges::Key change{*account, key,
                                      request.method + ' ' + request.path + ' ' + digest(request.body)};
    RepeatedChanges::Kept kept;
    switch (m_repeats.begin(change, kept)) {
    case RepeatedChanges::Turn::first:
        keyed = change;
        return false;
    case RepeatedChanges::Turn::again:
        response.status = kept.status;
        response.set_content(kept.body, kept.contentType);
        return true;
    case RepeatedChanges::Turn::another:
        sendError(response, 422, "This change was sent before as another one. Try again.");
        return true;
    case RepeatedChanges::Turn::stopped:
        break;
    }
    sendError(response, 503, "The service stopped before it finished this. Try again.");
    return true;
}

void ServiceApp::keepRepeat(const httplib::Response& response) {
    if (!keyed)
        return;
    // A reply written over time is not kept: it cannot be given again.
    const int status = response.status == -1 ? 200 : response.status;
    const bool keep = status >= 200 && status <= 299 && !response.content_provider_;
    m_repeats.end(*keyed, keep ? std::optional(RepeatedChanges::Kept{
                                     status, response.body, response.get_header_value("Content-Type")})
                               : std::nullopt);
    keyed.reset();
}

void ServiceApp::afterRoutes(const httplib::Request& request, httplib::Response& response) {
    // A handler that threw: its change is not kept.
    if (keyed) {
        m_repeats.end(*keyed, std::nullopt);
        keyed.reset();
    }
    if (!faultAfter)
        return;
    const Fault fault = *faultAfter;
    faultAfter.reset();
    const int socket = connectionSocket(request.local_port, request.remote_port);
    const auto hungUp = [socket] { return socket >= 0 && peerClosed(socket); };
    if (fault.kind == Fault::Kind::dropAfter && response.content_provider_) {
        // A reply written over time goes out in part: its first pieces, then the connection drops.
        auto written = std::make_shared<int>(0);
        response.content_provider_ = [this, fault, hungUp, written,
                                      write = std::move(response.content_provider_)](
                                         std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (*written == fault.pieces) {
                if (fault.delayMs != 0)
                    m_faults.wait(fault, hungUp);
                return false;
            }
            ++*written;
            return write(offset, length, sink);
        };
        response.headers.erase("Connection");
        response.set_header("Connection", "close");
        return;
    }
    if (fault.kind != Fault::Kind::stall || !response.content_provider_) {
        // The delay first, then the reply is lost: refused, or cut before its body.
        const bool stopped = fault.delayMs != 0 && !m_faults.wait(fault, hungUp);
        if (fault.kind == Fault::Kind::stall && !stopped)
            return;
        replaceReply(response);
        if (stopped) {
            sendError(response, 503, "The service stopped before it finished this. Try again.");
        } else if (fault.kind == Fault::Kind::refuseAfter) {
            sendError(response, fault.status, QString::fromStdString(fault.message));
        } else {
            dropReply(response);
            response.set_header("Content-Length", "1");
        }
        if (response.body.size())
            response.set_header("Content-Length", std::to_string(response.body.size()));
        response.set_header("Connection", "close");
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
    faultAfter.reset();
    // A change whose worker never came to its end (its connection failed before the reply) is ended here.
    if (keyed) {
        m_repeats.end(*keyed, std::nullopt);
        keyed.reset();
    }
    // Matched as sent, before percent-decoding, as the stand-in's patterns are.
    const auto fault = m_faults.take(request.method, request.target.substr(0, request.target.find('?')));
    if (!fault)
        return false;
    if (fault->acts()) {
        faultAfter = fault;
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
        dropReply(response);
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
    m_repeats.stop();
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
