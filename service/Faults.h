#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nolvar::service {

// A request the service is told to fail on purpose, for tests of how the app takes a refusal, a late
// reply or a dropped connection. No fault is set unless a test adds one.
struct Fault {
    enum class Kind {
        refuse, // answer `status` with {"error": message}; the request changes nothing
        late,   // handle the request after `delayMs`, or when released (delayMs < 0)
        drop,   // close the connection mid-reply; the request changes nothing
        // A refusal or a drop with a `delayMs` other than 0 waits as a late request does first.
    };

    std::string method; // "PATCH"; "*" for any
    std::string path;   // as sent: exact, or with ":name" segments that take any one segment
    Kind kind = Kind::refuse;
    int status = 500;
    std::string message = "Something went wrong on the service's side. Try again.";
    int delayMs = 0;
    // How many matching requests it takes before it is spent.
    int times = 1;

    // Reads a JSON array of faults, each {"method", "path", and one of "status" (with "error"), "delay"
    // (milliseconds) or "drop": true; "times" defaults to 1}; nothing with a reason in `error`.
    static std::optional<std::vector<Fault>> parseList(const std::string& json, std::string& error);
};

// The faults a service holds, safe to use from any thread. A late request waits on its worker thread and
// is abandoned unhandled when its client hangs up meanwhile, as a service that never got to it would.
class Faults {
public:
    void add(Fault fault);
    void clear();

    // The fault that takes this request, with one of its times spent; none when no fault matches.
    std::optional<Fault> take(const std::string& method, const std::string& path);

    // Waits out a late fault; false when the request is to be abandoned: the client hung up (as
    // `hungUp` tells) or the service stops.
    bool wait(const Fault& fault, const std::function<bool()>& hungUp);
    // Lets the requests held until released that wait now go on.
    void release();
    // Ends every wait, for the service's stop.
    void stop();

    // Requests held until released that are waiting now.
    int held() const;
    // Requests a fault has taken, and late ones abandoned because their client hung up.
    int taken() const;
    int abandoned() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Fault> m_faults;
    int m_held = 0;
    int m_taken = 0;
    int m_abandoned = 0;
    unsigned m_releases = 0;
    bool m_stopping = false;
};

// The connected socket of this process whose own and peer ports are these; -1 when there is none.
int connectionSocket(int localPort, int remotePort);
// Whether the peer of a connected socket has hung up.
bool peerClosed(int socket);

} // namespace nolvar::service
