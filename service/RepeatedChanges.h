#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace nolvar::service {

class Database;

// Changes sent again with the same key (the Idempotency-Key header) by the same account: the first is
// handled and its reply kept; one sent again gets that reply and changes nothing, so a client that never
// heard whether its change was stored can send it again. One that comes while the first is still being
// handled waits for it. Only a success is kept: a refused change stored nothing and is handled anew.
class RepeatedChanges {
public:
    explicit RepeatedChanges(Database& database) : m_database(database) {}
    bool setUp(std::string& error);

    struct Key {
        std::string account;
        std::string key;
        // The method, the path and a digest of the body: a key sent again with another change is refused.
        std::string request;
    };
    struct Kept {
        int status = 200;
        std::string body;
        std::string contentType;
    };
    enum class Turn {
        first,   // handle it, then `end` it
        again,   // answer with `kept`
        another, // the key was sent with another change
        stopped, // the service stops
    };
    // Waits out a change of the same key still being handled first.
    Turn begin(const Key& key, Kept& kept);
    // Ends the change `begin` let through, keeping its reply when there is one to keep.
    void end(const Key& key, const std::optional<Kept>& reply);
    // Ends every wait, for the service's stop.
    void stop();

private:
    Database& m_database;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::set<std::pair<std::string, std::string>> m_underWay;
    bool m_stopping = false;
};

} // namespace nolvar::service
