#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace nolvar::service {

// The service's SQLite state. Statements are parameterised ("?" placeholders); request text only ever
// travels as a bound value. Safe to use from every worker thread: one statement runs at a time.
class Database {
public:
    using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
    using Row = std::vector<Value>;

    // Opens or creates the file (mode 0600 when created); nullptr with a reason when it cannot.
    static std::unique_ptr<Database> open(const std::string& path, std::string& error);
    ~Database();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs one statement; its rows, or nothing when it failed (see lastError()).
    std::optional<std::vector<Row>> query(const std::string& sql, const std::vector<Value>& params = {});
    bool exec(const std::string& sql, const std::vector<Value>& params = {});
    // Runs one statement once per parameter list, in one transaction: every row is written or none.
    bool execEach(const std::string& sql, const std::vector<std::vector<Value>>& paramLists);
    // Runs `work`'s statements as one transaction: no other thread's statement comes between them, and
    // when `work` fails none of them stays. Called within another transaction's work, it joins that one.
    bool transaction(const std::function<bool()>& work);

    std::string lastError() const;
    // Whether the file held the table when it was opened, before anything was set up in it.
    bool heldAtOpen(const std::string& table) const;

    // Convenience readers of a column value.
    static std::string text(const Value& value);
    static std::int64_t integer(const Value& value);

private:
    explicit Database(sqlite3* handle);
    std::optional<std::vector<Row>> run(const std::string& sql, const std::vector<Value>& params);

    sqlite3* m_db;
    mutable std::recursive_mutex m_mutex;
    std::string m_lastError;
    int m_depth = 0; // transactions open on this thread, under m_mutex
    std::set<std::string> m_tablesAtOpen;
};

} // namespace nolvar::service
