/*
 * Pairs a table of kept replies with an in-memory set of changes under way. begin waits while its
 * account and key are in the set, then answers from a stored row or enters them; end stores the
 * reply and takes them out. Each Turn::first needs an end, or later senders of that key wait until
 * stop.
 */
#include "RepeatedChanges.h"

#include "Database.h"

namespace nolvar::service {

bool RepeatedChanges::setUp(std::string& error) {
    // made_at is UTC text of fixed width, so end can find old rows by comparing strings.
    if (m_database.exec(
            "CREATE TABLE IF NOT EXISTS repeated_changes (account TEXT NOT NULL, key TEXT NOT NULL, "
            "request TEXT NOT NULL, status INTEGER NOT NULL, body TEXT NOT NULL, content_type TEXT "
            "NOT NULL, made_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')), "
            "PRIMARY KEY (account, key))"))
        return true;
    error = "Cannot set up the table of repeated changes: " + m_database.lastError();
    return false;
}

RepeatedChanges::Turn RepeatedChanges::begin(const Key& key, Kept& kept) {
    const auto underWay = std::make_pair(key.account, key.key);
    std::unique_lock lock(m_mutex);
    m_ended.wait(lock, [&] { return m_stopping || !m_underWay.count(underWay); });
    if (m_stopping)
        return Turn::stopped;
    // The lock is still held, so this lookup and the insert below are one step: two senders cannot
    // both be first.
    const auto rows = m_database.query(
        "SELECT request, status, body, content_type FROM repeated_changes WHERE account = ? AND key = ?",
        {key.account, key.key});
    if (rows && !rows->empty()) {
        const auto& row = rows->front();
        if (Database::text(row[0]) != key.request)
            return Turn::another;
        kept = Kept{int(Database::integer(row[1])), Database::text(row[2]), Database::text(row[3])};
        return Turn::again;
    }
    m_underWay.insert(underWay);
    return Turn::first;
}

void RepeatedChanges::end(const Key& key, const std::optional<Kept>& reply) {
    if (reply) {
        // A day is longer than any client waits before it sends a change again.
        m_database.exec("DELETE FROM repeated_changes WHERE made_at < strftime('%Y-%m-%dT%H:%M:%fZ', 'now', "
                        "'-1 day')");
        m_database.exec("INSERT OR REPLACE INTO repeated_changes (account, key, request, status, body, "
                        "content_type) VALUES (?, ?, ?, ?, ?, ?)",
                        {key.account, key.key, key.request, std::int64_t(reply->status), reply->body,
                         reply->contentType});
    }
    {
        // Comes after the row is stored: a waiter let go earlier would find none and handle the
        // change again.
        std::lock_guard lock(m_mutex);
        m_underWay.erase(std::make_pair(key.account, key.key));
    }
    // Waiters may want different keys, so waking just one could wake the wrong one.
    m_ended.notify_all();
}

void RepeatedChanges::stop() {
    {
        // Without the lock, a waiter about to sleep could miss the notice.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_ended.notify_all();
}

} // namespace nolvar::service
