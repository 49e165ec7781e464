#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nolvar::standin {

// One request as the stand-in received it.
struct Recorded {
    std::string method; // upper case, as sent
    std::string path;   // as sent, not percent-decoded, without the query
    std::string query;  // the raw query string without '?'; empty when there is none
    std::multimap<std::string, std::string> headers; // names lower-cased, values as sent
    std::string body;
    // Values of the ":name" segments of the pattern that answered, as sent (not percent-decoded).
    std::map<std::string, std::string> params;

    // The first value of a header, looked up by its lower-case name.
    std::optional<std::string> header(const std::string& lowerName) const;
};

// What the stand-in answers with.
struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    int delayMs = 0;  // wait before answering
    bool cut = false; // close the connection mid-reply: the client sees a transport failure
    // When non-empty, the reply is streamed with chunked transfer, each chunk written and flushed on its own
    // (chunkDelayMs apart), so tests can split lines and UTF-8 characters across reads. With `cut`, the
    // connection closes after the last chunk instead of ending the body properly.
    std::vector<std::string> chunks;
    int chunkDelayMs = 0;
    // When set, counts the bytes of `chunks` written so far: how much of a long body a client took before
    // it hung up.
    std::shared_ptr<std::atomic<std::size_t>> chunkBytesWritten;

    static Reply json(int status, const std::string& body);
    // A "text/event-stream" reply of one "data: X\n" chunk per payload.
    static Reply events(const std::vector<std::string>& dataPayloads, int chunkDelayMs = 0);
};

// A scripted HTTP service on 127.0.0.1 for tests. It runs on threads of its own and never needs a Qt
// event loop; every member is safe to call from any thread, handlers included.
class StandIn {
public:
    using Handler = std::function<Reply(const Recorded&)>;

    // Listens on an ephemeral port; requests are accepted as soon as the constructor returns.
    StandIn();
    // Stops promptly, also while a delayed or streamed reply is under way (that reply is cut short).
    ~StandIn();
    // Stops now, as the destructor does: once it returns no handler runs. A test whose handlers point into
    // objects that go before the service calls it first.
    void stop();

    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    int port() const;
    QString origin() const; // "http://127.0.0.1:<port>"

    // Scripts the answer for a method and a path. The path is exact ("/api/me") or has ":name" segments
    // that match any one non-empty segment ("/api/chats/:id"); the query is not part of the match. The
    // latest registration that matches wins. Unscripted requests get 404 {"error":"Not found"}.
    void on(const std::string& method, const std::string& path, Reply reply);
    void on(const std::string& method, const std::string& path, Handler handler);

    // Every request received, in arrival order (scripted or not).
    std::vector<Recorded> requests() const;
    // The latest request whose method and path match; `path` may be exact or a ":name" pattern.
    std::optional<Recorded> last(const std::string& method, const std::string& path) const;
    int count(const std::string& method, const std::string& path) const;
    void clearLog();

    // Waits until the log holds at least n requests, or the time runs out; returns whether it does. On the
    // Qt application's thread it keeps processing Qt events meanwhile, so a request that this thread's
    // event loop still has to send can arrive.
    bool waitForRequests(int n, int timeoutMs);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace nolvar::standin
