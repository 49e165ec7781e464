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

std::optional<Fault> readFault(const QJsonObject& object, std::string& error) {
    Fault fault;
    fault.method = upperCase(object.value("method").toString().toStdString());
    fault.path = object.value("path").toString().toStdString();
    if (fault.method.empty() || fault.path.empty() || fault.path.front() != '/') {
        error = "a fault needs a \"method\" and a \"path\" that starts with /";
        return std::nullopt;
    }
    const bool refuse = object.contains("status");
    const bool late = object.contains("delay");
    const bool drop = object.value("drop").toBool();
    if (int(refuse) + int(late) + int(drop) != 1) {
        error = "a fault for " + fault.path + " needs one of \"status\", \"delay\" or \"drop\"";
        return std::nullopt;
    }
    if (refuse) {
        fault.kind = Fault::Kind::refuse;
        fault.status = object.value("status").toInt();
        if (fault.status < 400 || fault.status > 599) {
            error = "the status of a fault for " + fault.path + " is not from 400 to 599";
            return std::nullopt;
        }
        fault.message = object.value("error").toString(QString::fromStdString(fault.message)).toStdString();
    } else if (late) {
        fault.kind = Fault::Kind::late;
        fault.delayMs = object.value("delay").toInt(-1);
        if (fault.delayMs < 0) {
            error = "the delay of a fault for " + fault.path + " is not a number of milliseconds";
            return std::nullopt;
        }
    } else {
        fault.kind = Fault::Kind::drop;
    }
    fault.times = object.value("times").toInt(1);
    if (fault.times < 1) {
        error = "\"times\" of a fault for " + fault.path + " is below 1";
        return std::nullopt;
    }
    return fault;
}

} // namespace

std::optional<std::vector<Fault>> Fault::parseList(const std::string& json, std::string& error) {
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
        auto fault = readFault(value.toObject(), error);
        if (!fault)
            return std::nullopt;
        faults.push_back(std::move(*fault));
    }
    return faults;
}

void Faults::add(Fault fault) {
    fault.method = upperCase(std::move(fault.method));
    fault.times = std::max(fault.times, 1);
    std::lock_guard lock(m_mutex);
    m_faults.push_back(std::move(fault));
}

void Faults::clear() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

std::optional<Fault> Faults::take(const std::string& method, const std::string& path) {
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_faults.begin(), m_faults.end(),
                                    [&](const Fault& fault) { return matches(fault, method, path); });
    if (found == m_faults.end())
        return std::nullopt;
    Fault fault = *found;
    if (--found->times == 0)
        m_faults.erase(found);
    ++m_taken;
    return fault;
}

bool Faults::wait(const Fault& fault, const std::function<bool()>& hungUp) {
    using Clock = std::chrono::steady_clock;
    const bool untilReleased = fault.delayMs < 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(fault.delayMs, 0));
    std::unique_lock lock(m_mutex);
    const unsigned releases = m_releases;
    if (untilReleased)
        ++m_held;
    bool goOn = true;
    while (true) {
        if (m_stopping) {
            goOn = false;
            break;
        }
        if (untilReleased ? m_releases != releases : Clock::now() >= deadline)
            break;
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
    if (untilReleased)
        --m_held;
    return goOn;
}

void Faults::release() {
    {
        std::lock_guard lock(m_mutex);
        ++m_releases;
    }
    m_changed.notify_all();
}

void Faults::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
}

int Faults::held() const {
    std::lock_guard lock(m_mutex);
    return m_held;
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

int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

} // namespace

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
    return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace nolvar::service
