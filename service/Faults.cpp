/*
 * Makes chosen requests fail, hang or come late. Fault::parseList() turns JSON into listed faults
 * and, where asked, one set of random ones; Faults then holds both under one mutex. For each
 * request take() looks through the listed faults first and falls back to a random draw, and wait()
 * holds the request for the fault's delay or until release(). The draws depend on the seed and on
 * counts per request shape, not on a clock, so a run can be repeated. The socket helpers at the
 * end find a connection's descriptor and tell whether its client has hung up.
 */
#include "Faults.h"

#include "service/standin/PathPattern.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace nolvar::service {

namespace {

// The characters pass as unsigned char because toupper is undefined for negative values.
std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

bool matches(const Fault& fault, const std::string& method, const std::string& path) {
    return (fault.method == "*" || fault.method == method) &&
           standin::PathPattern(fault.path).match(path).has_value();
}

// How often a waiting request looks whether its client is still there.
constexpr auto pollStep = std::chrono::milliseconds(10);

// Checks the combination of keys first, then their values, and gives up at the first error. For
// example "status" 503 with "after" becomes refuseAfter, "drop" with "delay" is a drop that
// carries a delay, and "delay" alone is late.
std::optional<Fault> readFault(const QJsonObject& object, std::string& error) {
    Fault fault;
    fault.method = upperCase(object.value("method").toString().toStdString());
    fault.path = object.value("path").toString().toStdString();
    if (fault.method.empty() || fault.path.empty() || fault.path.front() != '/') {
        error = "a fault needs a \"method\" and a \"path\" that starts with /";
        return std::nullopt;
    }
    // Only presence counts here, so a "status" that is no number still means a refusal, reads as 0
    // and fails the range check below.
    const bool refuse = object.contains("status");
    const bool late = object.contains("delay");
    const bool drop = object.value("drop").toBool();
    const bool stall = object.value("stall").toBool();
    const bool after = object.value("after").toBool();
    if (stall && (refuse || drop || after || !late)) {
        error = "a stalled reply for " + fault.path + " takes a \"delay\" and nothing else";
        return std::nullopt;
    }
    if (after && !refuse && !drop) {
        error = "a reply lost \"after\" the request for " + fault.path + " needs a \"status\" or \"drop\"";
        return std::nullopt;
    }
    if (object.contains("pieces")) {
        // Anything but a whole number reads as -1 and is turned down with the negative values.
        fault.pieces = object.value("pieces").toInt(-1);
        if (!drop || !after || fault.pieces < 0) {
            error = "\"pieces\" of a fault for " + fault.path + " is a number with \"drop\" and \"after\"";
            return std::nullopt;
        }
    }
    if (refuse && drop) {
        error = "a fault for " + fault.path + " has both a \"status\" and \"drop\"";
        return std::nullopt;
    }
    if (!refuse && !late && !drop) {
        error = "a fault for " + fault.path + " needs a \"status\", a \"delay\" or \"drop\"";
        return std::nullopt;
    }
    if (late) {
        fault.delayMs = object.value("delay").toInt(-1);
        // A negative delay must not get through, because wait() takes it as waiting until
        // release().
        if (fault.delayMs < 0) {
            error = "the delay of a fault for " + fault.path + " is not a number of milliseconds";
            return std::nullopt;
        }
    }
    if (refuse) {
        fault.kind = after ? Fault::Kind::refuseAfter : Fault::Kind::refuse;
        fault.status = object.value("status").toInt();
        if (fault.status < 400 || fault.status > 599) {
            error = "the status of a fault for " + fault.path + " is not from 400 to 599";
            return std::nullopt;
        }
        fault.message = object.value("error").toString(QString::fromStdString(fault.message)).toStdString();
    } else {
        fault.kind = drop    ? (after ? Fault::Kind::dropAfter : Fault::Kind::drop)
                     : stall ? Fault::Kind::stall
                             : Fault::Kind::late;
    }
    fault.times = object.value("times").toInt(1);
    if (fault.times < 1) {
        error = "\"times\" of a fault for " + fault.path + " is below 1";
        return std::nullopt;
    }
    return fault;
}

std::optional<RandomFaults> readRandom(const QJsonObject& object, std::string& error) {
    RandomFaults random;
    // A missing or non-numeric seed reads as -1 and is refused. So is 2.5, since it becomes 2 as
    // an integer and no longer equals itself.
    const double seed = object.value("seed").toDouble(-1);
    if (seed < 0 || seed != double(std::uint64_t(seed))) {
        error = "the \"seed\" of random faults is not a whole number";
        return std::nullopt;
    }
    random.seed = std::uint64_t(seed);
    // Each missing or wrongly typed key keeps the default that RandomFaults already holds.
    random.maxDelayMs = object.value("delay").toInt(random.maxDelayMs);
    random.refuseRate = object.value("rate").toDouble(random.refuseRate);
    random.dropShare = object.value("drop").toDouble(random.dropShare);
    random.lateShare = object.value("late").toDouble(random.lateShare);
    random.afterShare = object.value("after").toDouble(random.afterShare);
    random.pathPrefix =
        object.value("path").toString(QString::fromStdString(random.pathPrefix)).toStdString();
    const auto share = [](double value) { return value >= 0 && value <= 1; };
    if (random.maxDelayMs < 0 || !share(random.refuseRate) || !share(random.dropShare) ||
        !share(random.lateShare) || !share(random.afterShare) || random.pathPrefix.empty() ||
        random.pathPrefix.front() != '/') {
        error = "random faults need a \"delay\" of 0 or more milliseconds, \"rate\", \"drop\", \"late\" and "
                "\"after\" from 0 to 1, and a \"path\" that starts with /";
        return std::nullopt;
    }
    return random;
}

// One 64-bit word from a text and a seed (FNV-1a, then SplitMix64's finaliser).
std::uint64_t mix(std::uint64_t seed, const std::string& text) {
    // The seed enters before the text, so another seed changes the whole sequence. The finaliser
    // matters because draw() uses keys that differ only in their last character and keeps only the
    // high bits.
    std::uint64_t hash = 0xcbf29ce484222325ull ^ seed;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    hash ^= hash >> 30;
    hash *= 0xbf58476d1ce4e5b9ull;
    hash ^= hash >> 27;
    hash *= 0x94d049bb133111ebull;
    hash ^= hash >> 31;
    return hash;
}

} // namespace

// Replaces each segment holding a digit or capital letter by a colon, so paths that differ only in
// such ids share their draws: "/chats/a41F/messages" becomes "/chats/:/messages". A segment such
// as "v1" is replaced as well.
std::string RandomFaults::shape(const std::string& path) {
    std::string shaped;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string segment = path.substr(start, end - start);
        const bool made = std::any_of(segment.begin(), segment.end(),
                                      [](unsigned char c) { return std::isdigit(c) || std::isupper(c); });
        shaped += made ? std::string(":") : segment;
        if (end == path.size())
            break;
        shaped += '/';
        start = end + 1;
    }
    return shaped;
}

// Keeps no state: the same seed, method, shape and count give the same answer, whatever other
// requests come between. Nothing is returned when the request should pass untouched.
std::optional<Fault> RandomFaults::draw(const std::string& method, const std::string& path, int count) const {
    // Each decision adds its own letter to this key and so gets its own number. The top 53 bits
    // fit a double exactly, which keeps the result below 1: a rate of 0 never hits and a rate of 1
    // always does.
    const std::string key = method + ' ' + shape(path) + ' ' + std::to_string(count);
    // Uniform numbers in [0, 1), one draw each.
    const auto uniform = [&](char which) { return double(mix(seed, key + which) >> 11) * 0x1.0p-53; };
    // Cubed: most delays are short, a few come near the longest.
    const double spread = uniform('d');
    // With maxDelayMs 1000, a spread of 0.5 gives 125 ms and 0.9 gives 729 ms. A spread below 0.1
    // rounds down to 0, which means no delay.
    const int delay = int(maxDelayMs * spread * spread * spread);
    Fault fault;
    fault.method = method;
    fault.path = path;
    if (uniform('r') < refuseRate) {
        const bool drop = uniform('k') < dropShare;
        // Drawn on its own, so a mix without it fails the same requests as before it was added.
        const bool after = afterShare > 0 && uniform('a') < afterShare;
        fault.kind = drop ? (after ? Fault::Kind::dropAfter : Fault::Kind::drop)
                          : (after ? Fault::Kind::refuseAfter : Fault::Kind::refuse);
        fault.status = status;
        fault.message = message;
        // A refusal drawn as late waits at least 1 ms, even where the delay came out as 0; the
        // others have no delay.
        fault.delayMs = uniform('l') < lateShare ? std::max(delay, 1) : 0;
        return fault;
    }
    if (delay == 0)
        return std::nullopt;
    fault.kind = Fault::Kind::late;
    fault.delayMs = delay;
    return fault;
}

// Any bad entry fails the whole list. An object with a "seed" describes random faults: it goes to
// random instead of the list, a later one replaces an earlier one, and it is an error when the
// caller passes no place for it.
std::optional<std::vector<Fault>> Fault::parseList(const std::string& json, std::string& error,
                                                   std::optional<RandomFaults>* random) {
    QJsonParseError parseError;
    const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        error = "the faults are not a JSON array";
        return std::nullopt;
    }
    std::vector<Fault> faults;
    for (const auto& value : document.array()) {
        if (!value.isObject()) {
            error = "a fault is not a JSON object";
            return std::nullopt;
        }
        if (value.toObject().contains("seed")) {
            if (!random) {
                error = "random faults are not taken here";
                return std::nullopt;
            }
            *random = readRandom(value.toObject(), error);
            if (!*random)
                return std::nullopt;
            continue;
        }
        auto fault = readFault(value.toObject(), error);
        if (!fault)
            return std::nullopt;
        faults.push_back(std::move(*fault));
    }
    return faults;
}

void Faults::add(Fault fault) {
    fault.method = upperCase(std::move(fault.method));
    // take() counts down and removes a fault on reaching exactly 0, so one starting at 0 would go
    // to -1 and stay in the list.
    fault.times = std::max(fault.times, 1);
    std::lock_guard lock(m_mutex);
    m_faults.push_back(std::move(fault));
}

// The counters and the record of drawn refusals stay as they are.
void Faults::clear() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
    m_random.reset();
}

void Faults::setRandom(std::optional<RandomFaults> random) {
    std::lock_guard lock(m_mutex);
    m_random = std::move(random);
    // Counting starts again at 0, so setting the same seed again replays the same draws.
    m_drawCounts.clear();
}

std::vector<DrawnRefusal> Faults::drawnRefusals() const {
    std::lock_guard lock(m_mutex);
    return m_drawnRefusals;
}

// The first match in the order of adding wins and is used up by one; with "times" 2 it serves two
// requests and is then erased. Random faults are drawn only when no listed fault matches.
std::optional<Fault> Faults::take(const std::string& method, const std::string& path) {
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_faults.begin(), m_faults.end(),
                                    [&](const Fault& fault) { return matches(fault, method, path); });
    if (found == m_faults.end())
        return drawRandom(method, path);
    // Copied before the erase, which would leave the iterator invalid.
    Fault fault = *found;
    if (--found->times == 0)
        m_faults.erase(found);
    if (fault.drawn && fault.kind != Fault::Kind::late && fault.kind != Fault::Kind::stall)
        m_drawnRefusals.push_back({method, path,
                                   fault.kind == Fault::Kind::drop || fault.kind == Fault::Kind::dropAfter,
                                   fault.delayMs, fault.acts()});
    ++m_taken;
    return fault;
}

// Runs under the lock that take() holds. The rfind from position 0 tests whether the path starts
// with the prefix.
std::optional<Fault> Faults::drawRandom(const std::string& method, const std::string& path) {
    if (!m_random || path.rfind(m_random->pathPrefix, 0) != 0)
        return std::nullopt;
    // The count goes up even when the draw gives no fault, so each request of a shape gets a fresh
    // draw, the first with count 0.
    auto fault = m_random->draw(method, path, m_drawCounts[method + ' ' + RandomFaults::shape(path)]++);
    if (!fault)
        return std::nullopt;
    if (fault->kind != Fault::Kind::late)
        m_drawnRefusals.push_back({method, path,
                                   fault->kind == Fault::Kind::drop || fault->kind == Fault::Kind::dropAfter,
                                   fault->delayMs, fault->acts()});
    ++m_taken;
    return fault;
}

// Blocks the request's thread and returns true when the reply should go on, or false when stop()
// was called or the client left. An empty hungUp means the client is not checked.
bool Faults::wait(const Fault& fault, const std::function<bool()>& hungUp) {
    using Clock = std::chrono::steady_clock;
    const bool untilReleased = fault.delayMs < 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(fault.delayMs, 0));
    std::unique_lock lock(m_mutex);
    // Remembering the count lets a release() free those waiting now, while a request that starts
    // waiting later needs the next one.
    const unsigned releases = m_releases;
    if (untilReleased)
        ++m_held;
    ++m_waiting;
    bool goOn = true;
    while (true) {
        if (m_stopping) {
            goOn = false;
            break;
        }
        if (untilReleased ? m_releases != releases : Clock::now() >= deadline)
            break;
        // hungUp runs without the lock so it cannot hold up other requests. A release() or stop()
        // in that gap may go unheard, but the loop tests their state again after at most one
        // pollStep of sleep.
        lock.unlock();
        const bool gone = hungUp && hungUp();
        lock.lock();
        if (gone) {
            ++m_abandoned;
            goOn = false;
            break;
        }
        m_changed.wait_for(lock, pollStep);
    }
    // The loop is left only by break, so each way out passes here and the counts raised above come
    // down again.
    if (untilReleased)
        --m_held;
    --m_waiting;
    return goOn;
}

void Faults::release() {
    {
        std::lock_guard lock(m_mutex);
        ++m_releases;
    }
    // Notifying after the lock is dropped spares the woken threads from blocking on it straight
    // away.
    m_changed.notify_all();
}

void Faults::stop() {
    {
        std::lock_guard lock(m_mutex);
        // Nothing here sets this back, so later calls to wait() return false at once too.
        m_stopping = true;
    }
    m_changed.notify_all();
}

// Counts only the requests waiting for release(); waiting() includes these and the ones with a set
// delay.
int Faults::held() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}

int Faults::waiting() const {
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

int Faults::taken() const {
    std::lock_guard lock(m_mutex);
    return m_taken;
}

int Faults::abandoned() const {
    std::lock_guard lock(m_mutex);
    return m_abandoned;
}

namespace {

// Other families, such as local sockets, give -1, which matches no real port.
int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

} // namespace

// Looks through the process's own descriptors for the connection with these two ports, comparing
// ports only and not addresses. The descriptor returned was opened elsewhere and is merely looked
// up here; -1 means none was found.
int connectionSocket(int localPort, int remotePort) {
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", code)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        sockaddr_storage own{};
        sockaddr_storage peer{};
        socklen_t ownSize = sizeof own;
        socklen_t peerSize = sizeof peer;
        // Files, pipes and listening sockets fail one of these calls and are passed over, so a
        // listener on the same local port is not mistaken for the connection.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownSize) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
            continue;
        if (portOf(own) == localPort && portOf(peer) == remotePort)
            return fd;
    }
    return -1;
}

bool peerClosed(int socket) {
    // The request's body may still wait unread, so the hang-up is asked of the socket, not read from it.
    pollfd watched{socket, POLLRDHUP, 0};
    // The zero timeout makes this return at once. A client that only shut down its sending side
    // counts as closed. For a socket of -1 poll reports nothing, so the answer is false.
    return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace nolvar::service
