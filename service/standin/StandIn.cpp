/*
 * Runs a loopback HTTP server whose answers are scripted by route, and keeps a log of what it
 * received. The constructor binds a port and starts the accept thread; from then on each request
 * is copied into a record, matched and logged under the mutex, and its handler's reply is turned
 * into an httplib response outside it. One condition variable serves both the callers waiting for
 * requests and the delayed replies that must give up on shutdown. Stopping sets the shared flag
 * first, wakes the waiters, and then stops the server and joins the thread.
 */
#include "StandIn.h"

#include "LoopbackServer.h"
#include "PathPattern.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace nolvar::standin {

namespace {

using Clock = std::chrono::steady_clock;

// The method is upper-cased at registration, while a request's method is compared as sent.
struct Route {
    std::string method;
    PathPattern pattern;
    StandIn::Handler handler;
};

// A streamed reply in progress; the content provider is called again after each chunk it writes.
struct Stream {
    std::vector<std::string> chunks;
    // Index of the next chunk to write; 0 also means that nothing has gone out, so no delay
    // applies yet.
    std::size_t next = 0;
    int delayMs = 0;
    bool cut = false;
    std::shared_ptr<std::atomic<std::size_t>> written;
};

// The unsigned char parameter matters: std::toupper is undefined for the negative values a plain
// char can hold.
std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// httplib files the peer's and our own address among the request headers; no client sent them.
bool isAddedByServer(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Quotes and backslashes get a backslash; control characters are dropped, so a line break in the
// text simply vanishes. The cast keeps UTF-8 bytes, which would be negative in a signed char and
// fail the comparison.
std::string jsonEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out;
}

// The caller passes the method already in upper case.
bool matches(const Recorded& request, const std::string& method, const PathPattern& pattern) {
    return request.method == method && pattern.match(request.path).has_value();
}

} // namespace

struct StandIn::State {
    service::LoopbackServer server;
    std::thread thread;
    int port = 0;

    // Guards routes, log and stopping. It is not recursive, so it must not be held while a handler
    // runs.
    mutable std::mutex mutex;
    std::condition_variable changed; // a request arrived, or the stand-in is stopping
    std::vector<Route> routes;
    std::vector<Recorded> log;
    bool stopping = false;

    // Waits for ms milliseconds unless the stand-in stops first; false when it stops.
    bool pause(int ms) {
        // The wait releases the mutex, so requests are still logged meanwhile. Their notifications
        // wake it too, but the predicate sends it back to waiting until the time is up or stopping
        // is set.
        std::unique_lock lock(mutex);
        return !changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    bool isStopping() const {
        std::lock_guard lock(mutex);
        return stopping;
    }

    void handle(const httplib::Request& request, httplib::Response& response);
    void answer(Reply reply, httplib::Response& response);
};

void StandIn::State::handle(const httplib::Request& request, httplib::Response& response) {
    Recorded recorded;
    recorded.method = request.method;
    // The raw target is used because httplib decodes its own path field. "/api/chats/a%2Fb?x=1"
    // gives the path "/api/chats/a%2Fb" and the query "x=1"; without a question mark, substr takes
    // the whole target.
    const auto question = request.target.find('?');
    recorded.path = request.target.substr(0, question);
    if (question != std::string::npos)
        recorded.query = request.target.substr(question + 1);
    for (const auto& [name, value] : request.headers) {
        if (!isAddedByServer(name))
            recorded.headers.emplace(lowerCase(name), value);
    }
    recorded.body = request.body;

    Handler handler;
    {
        // Matching and logging share one lock, but the handler is copied out and called after it
        // is released, so a handler can itself register routes or read the log without deadlock.
        std::lock_guard lock(mutex);
        // Searching from the back lets a later registration override an earlier one.
        for (auto route = routes.rbegin(); route != routes.rend(); ++route) {
            if (route->method != recorded.method)
                continue;
            if (auto params = route->pattern.match(recorded.path)) {
                recorded.params = std::move(*params);
                handler = route->handler;
                break;
            }
        }
        // Logged before the answer is made, so a waiting test sees the request even while its
        // reply is delayed.
        log.push_back(recorded);
    }
    changed.notify_all();

    // Replies go out byte for byte as scripted: httplib would otherwise compress them for a client that
    // accepts gzip, and a compressed stream no longer arrives chunk by chunk. The request object is ours
    // for the length of this call.
    const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");

    answer(handler ? handler(recorded) : Reply::json(404, R"({"error":"Not found"})"), response);
}

// The reply is taken by value because its chunks or body may be moved into a provider that httplib
// calls after this method has returned.
void StandIn::State::answer(Reply reply, httplib::Response& response) {
    if (reply.delayMs > 0)
        pause(reply.delayMs);

    response.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        response.headers.emplace(name, value);

    if (!reply.chunks.empty()) {
        auto stream = std::make_shared<Stream>();
        stream->chunks = std::move(reply.chunks);
        stream->delayMs = reply.chunkDelayMs;
        stream->cut = reply.cut;
        stream->written = std::move(reply.chunkBytesWritten);
        response.set_chunked_content_provider(
            reply.contentType, [this, stream](std::size_t, httplib::DataSink& sink) {
                // With a delay set, every call but the first pauses, including the one that ends
                // the body: three chunks 50 ms apart take three pauses, about 150 ms. Otherwise
                // only the stop flag is checked. Returning false aborts the connection.
                if (stream->next > 0 && stream->delayMs > 0 ? !pause(stream->delayMs) : isStopping())
                    return false;
                // An empty write would end httplib's chunked body early.
                while (stream->next < stream->chunks.size() && stream->chunks[stream->next].empty())
                    ++stream->next;
                if (stream->next < stream->chunks.size()) {
                    const auto& chunk = stream->chunks[stream->next++];
                    const bool written = sink.write(chunk.data(), chunk.size());
                    // Counted only after a successful write, so a chunk refused because the client
                    // hung up is left out.
                    if (written && stream->written)
                        *stream->written += chunk.size();
                    return written;
                }
                if (stream->cut)
                    return false; // no final chunk: the body never ends properly
                sink.done();
                return true;
            });
        return;
    }

    if (reply.cut) {
        // Declare one byte more than is ever written, then give up: the connection closes mid-body.
        auto body = std::make_shared<std::string>(std::move(reply.body));
        // A body of 4 bytes is announced as 5. An empty one is announced as 1, so the client sees
        // a broken transfer there too.
        response.set_content_provider(body->size() + 1, reply.contentType,
                                      [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          if (offset < body->size())
                                              sink.write(body->data() + offset, body->size() - offset);
                                          return false;
                                      });
        return;
    }

    response.set_content(reply.body, reply.contentType);
}

StandIn::StandIn() : d(std::make_unique<State>()) {
    auto& server = d->server;
    // A delayed or streaming reply occupies its worker throughout, so up to 16 requests are served
    // at once. httplib takes ownership of the pool.
    server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    // One request per connection: no idle keep-alive connection can hold up the shutdown, and a test never
    // depends on which connection a client reuses.
    server.set_keep_alive_max_count(1);
    server.set_keep_alive_timeout(1);
    // Keeps small chunks from being held back and merged by the TCP stack.
    server.set_tcp_nodelay(true);

    State* state = d.get();
    const auto handler = [state](const httplib::Request& request, httplib::Response& response) {
        state->handle(request, response);
    };
    // The catch-all patterns leave the choice of route to State::handle, so routes can be added
    // while the server runs.
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Patch(".*", handler);
    server.Delete(".*", handler);
    server.Options(".*", handler);
    // An exception from a scripted handler becomes a 500 carrying its message; one not derived
    // from std::exception keeps the generic text.
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
            std::string what = "Handler failed";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            response.status = 500;
            response.set_content(R"({"error":"Stand-in handler threw: )" + jsonEscaped(what) + "\"}",
                                 "application/json");
        });

    // Binding comes before the thread starts, so the port is known at once and a failure throws
    // with no thread left to join.
    d->port = server.bindLoopback(0);
    if (d->port <= 0)
        throw std::runtime_error("The stand-in service could not listen on 127.0.0.1");
    d->thread = std::thread([state] { state->server.listen_after_bind(); });
    // stop() only takes effect once the accept loop runs, so the destructor must not come before it.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!server.is_running() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

StandIn::~StandIn() {
    stop();
}

void StandIn::stop() {
    {
        // Setting the flag under the mutex ensures that a pause cannot miss it between testing its
        // predicate and going to sleep.
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->changed.notify_all();
    d->server.stop();
    // A second call, such as the destructor's after an explicit stop, finds nothing to join.
    if (d->thread.joinable())
        d->thread.join();
}

int StandIn::port() const {
    return d->port;
}

QString StandIn::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}

void StandIn::on(const std::string& method, const std::string& path, Reply reply) {
    // Each request gets its own copy of the reply, but the copies share one chunkBytesWritten
    // counter, which adds up across them.
    on(method, path, [reply = std::move(reply)](const Recorded&) { return reply; });
}

void StandIn::on(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(d->mutex);
    d->routes.push_back(Route{upperCase(method), PathPattern(path), std::move(handler)});
}

std::vector<Recorded> StandIn::requests() const {
    std::lock_guard lock(d->mutex);
    return d->log;
}

std::optional<Recorded> StandIn::last(const std::string& method, const std::string& path) const {
    const auto wanted = upperCase(method);
    const PathPattern pattern(path);
    std::lock_guard lock(d->mutex);
    for (auto request = d->log.rbegin(); request != d->log.rend(); ++request) {
        if (matches(*request, wanted, pattern))
            return *request;
    }
    return std::nullopt;
}

int StandIn::count(const std::string& method, const std::string& path) const {
    const auto wanted = upperCase(method);
    const PathPattern pattern(path);
    std::lock_guard lock(d->mutex);
    return int(std::count_if(d->log.begin(), d->log.end(),
                             [&](const Recorded& request) { return matches(request, wanted, pattern); }));
}

// Later waits and counts start again from zero; the routes stay.
void StandIn::clearLog() {
    std::lock_guard lock(d->mutex);
    d->log.clear();
}

bool StandIn::waitForRequests(int n, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto* app = QCoreApplication::instance();
    const bool pumpEvents = app && QThread::currentThread() == app->thread();
    // A negative n counts as 0 and is met at once.
    const auto enough = [this, n] { return d->log.size() >= std::size_t(std::max(n, 0)); };

    std::unique_lock lock(d->mutex);
    if (!pumpEvents)
        return d->changed.wait_until(lock, deadline, enough);
    while (!enough()) {
        if (Clock::now() >= deadline)
            return false;
        // Released while events run, because the server threads need the mutex to log a request
        // and event handlers may call this object.
        lock.unlock();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        lock.lock();
        // The short wait returns early on arrival, yet hands control back to the event loop at
        // least every 5 ms or so.
        d->changed.wait_for(lock, std::chrono::milliseconds(5), enough);
    }
    return true;
}

} // namespace nolvar::standin
