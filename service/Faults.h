#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nolvar::service {

struct RandomFaults;

// A request the service is told to fail on purpose, for tests of how the app takes a refusal, a late
// reply or a dropped connection. No fault is set unless a test adds one.
struct Fault {
    enum class Kind {
        refuse, // answer `status` with {"error": message}; the request changes nothing
        late,   // handle the request after `delayMs`, or when released (delayMs < 0)
        drop,   // close the connection mid-reply; the request changes nothing
        // handle the request at once, then hold its reply back for `delayMs`, or until released (delayMs <
        // 0): what it changed is stored while the client has heard nothing yet
        stall,
        // Handle the request at once, then lose its reply: answer `status` with {"error": message} in its
        // place (refuseAfter), or close the connection mid-reply (dropAfter; a reply written over time, such
        // as an answer's stream, after `pieces` of it). What it changed is stored while the client hears of
        // a failure.
        refuseAfter,
        dropAfter,
        // A refusal or a drop with a `delayMs` other than 0 waits as a late request does first; one that
        // comes after the request was handled waits after it.
    };

    std::string method; // "PATCH"; "*" for any
    std::string path;   // as sent: exact, or with ":name" segments that take any one segment
    Kind kind = Kind::refuse;
    int status = 500;
    std::string message = "Something went wrong on the service's side. Try again.";
    int delayMs = 0;
    // How many matching requests it takes before it is spent.
    int times = 1;
    // Of a reply written over time that dropAfter cuts short, the pieces that reach the client first.
    int pieces = 0;
    // Listed among the drawn refusals as the random mix's are: a refusal a test makes sure of within a
    // random walk, which the walk's record tells apart by its path and time like any other.
    bool drawn = false;

    // Whether the request is handled before the fault shows.
    bool acts() const { return kind == Kind::stall || kind == Kind::refuseAfter || kind == Kind::dropAfter; }

    // Reads a JSON array of faults, each {"method", "path", and "status" (with "error"), "delay"
    // (milliseconds) or "drop": true, or a "status" or "drop" with a "delay" (a late refusal), or "stall":
    // true with a "delay"; a "status" or "drop" with "after": true comes once the request was handled, a
    // drop with "pieces" after that many pieces of a streamed reply; "times" defaults to 1}; nothing with a
    // reason in `error`. An element with a "seed" is a random mix (see
    // RandomFaults), read into `random` when given, else refused.
    static std::optional<std::vector<Fault>> parseList(const std::string& json, std::string& error,
                                                       std::optional<RandomFaults>* random = nullptr);
};

// Faults drawn at random for every request under a path prefix that no listed fault takes: a delay from 0 to
// `maxDelayMs` (most of them short) and, at `refuseRate`, a refusal or a dropped connection, at once or after
// the delay; `afterShare` of the refusals and drops come once the request was handled (its reply lost). The
// draw is keyed on the seed, the method, the path (ids made by the service read alike) and how many requests
// of that method and path came before, so the same seed fails the same requests the same way whatever else
// runs meanwhile.
struct RandomFaults {
    std::uint64_t seed = 1;
    int maxDelayMs = 3000;
    double refuseRate = 0.1;
    // Of the refusals, those that drop the connection, and those that come after the delay.
    double dropShare = 0.25;
    double lateShare = 0.5;
    double afterShare = 0;
    int status = 503;
    std::string message = "The service is busy. Try again in a moment.";
    std::string pathPrefix = "/api/";

    // The fault drawn for the `count`th request (from 0) of this method and path; none when it is to be
    // answered at once.
    std::optional<Fault> draw(const std::string& method, const std::string& path, int count) const;
    // The path with every segment that holds a digit or a capital (an id the service made) as ":".
    static std::string shape(const std::string& path);
};

// A request the random mix failed: what the app was refused.
struct DrawnRefusal {
    std::string method;
    std::string path;
    bool dropped = false;
    int delayMs = 0;
    // Handled before it was refused: what it changed is stored.
    bool handled = false;
};

// The faults a service holds, safe to use from any thread. A late request waits on its worker thread and
// is abandoned unhandled when its client hangs up meanwhile, as a service that never got to it would.
class Faults {
public:
    void add(Fault fault);
    // Also clears the random mix.
    void clear();
    // Draws a fault for every request the listed ones leave (none: stops drawing).
    void setRandom(std::optional<RandomFaults> random);
    // The refusals the random mix has drawn so far, and listed ones marked `drawn`, oldest first.
    std::vector<DrawnRefusal> drawnRefusals() const;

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
    // Requests a fault holds back now, for a delay or until released.
    int waiting() const;
    // Requests a fault has taken, and late ones abandoned because their client hung up.
    int taken() const;
    int abandoned() const;

private:
    // Under the lock.
    std::optional<Fault> drawRandom(const std::string& method, const std::string& path);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Fault> m_faults;
    std::optional<RandomFaults> m_random;
    std::map<std::string, int> m_drawCounts;
    std::vector<DrawnRefusal> m_drawnRefusals;
    int m_held = 0;
    int m_waiting = 0;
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
