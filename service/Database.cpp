/*
 * Wraps one SQLite connection behind a recursive mutex and turns its C calls into rows of variant
 * values. Public calls take the lock and end in run(), which prepares, binds, steps and finalizes
 * a single statement. A transaction keeps the lock from BEGIN to COMMIT or ROLLBACK, and the
 * recursive mutex lets its work call query() or exec() on the same thread. A failure comes back as
 * an empty result, with its message kept in m_lastError.
 */
#include "Database.h"

#include <algorithm>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <type_traits>

namespace nolvar::service {

namespace {

// The file holds what users sent; it is private to its owner from the start.
void createPrivately(const std::string& path) {
    // O_EXCL makes this fail on an existing file, which keeps its content and mode. The failure is
    // not reported here, because sqlite3_open_v2 then opens the file or gives the reason.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// Index counts from 1, as SQLite does. SQLITE_TRANSIENT makes SQLite copy the text, so the value
// need not outlive the call.
bool bindValue(sqlite3_stmt* statement, int index, const Database::Value& value) {
    return std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>)
                return sqlite3_bind_null(statement, index) == SQLITE_OK;
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return sqlite3_bind_int64(statement, index, v) == SQLITE_OK;
            else if constexpr (std::is_same_v<T, double>)
                return sqlite3_bind_double(statement, index, v) == SQLITE_OK;
            else
                return sqlite3_bind_text(statement, index, v.data(), int(v.size()), SQLITE_TRANSIENT) ==
                       SQLITE_OK;
        },
        value);
}

Database::Value column(sqlite3_stmt* statement, int index) {
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
        return std::int64_t(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, index);
    case SQLITE_NULL:
        return nullptr;
    default: {
        // The text is fetched before its byte count, so the count is that of the converted text.
        // Blobs come this way too and end up as strings.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
        return std::string(data ? data : "", std::size_t(sqlite3_column_bytes(statement, index)));
    }
    }
}

} // namespace

std::unique_ptr<Database> Database::open(const std::string& path, std::string& error) {
    createPrivately(path);
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(
        path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close. SQLite can hand
        // back a handle even when opening fails, and that one must be closed too.
        error = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        sqlite3_close(handle);
        return nullptr;
    }
    sqlite3_busy_timeout(handle, 2000);
    std::unique_ptr<Database> db(new Database(handle));
    // SQLite keeps this setting per connection, so it is made at each open.
    if (!db->exec("PRAGMA foreign_keys = ON")) {
        error = db->lastError();
        return nullptr;
    }
    const auto tables = db->query("SELECT name FROM sqlite_master WHERE type = 'table'");
    if (!tables) {
        error = db->lastError();
        return nullptr;
    }
    for (const auto& row : *tables)
        db->m_tablesAtOpen.insert(text(row[0]));
    return db;
}

Database::Database(sqlite3* handle) : m_db(handle) {}

Database::~Database() {
    // SQLite refuses to close while statements are unfinalized; run() finalizes its statement on
    // each way out.
    sqlite3_close(m_db);
}

std::optional<std::vector<Database::Row>> Database::query(const std::string& sql,
                                                          const std::vector<Value>& params) {
    std::lock_guard lock(m_mutex);
    return run(sql, params);
}

bool Database::exec(const std::string& sql, const std::vector<Value>& params) {
    return query(sql, params).has_value();
}

bool Database::execEach(const std::string& sql, const std::vector<std::vector<Value>>& paramLists) {
    // Stops at the first list that fails, which rolls back the earlier ones. An empty list of
    // parameters succeeds without writing.
    return transaction([&] {
        return std::all_of(paramLists.begin(), paramLists.end(),
                           [&](const std::vector<Value>& params) { return run(sql, params).has_value(); });
    });
}

bool Database::transaction(const std::function<bool()>& work) {
    std::lock_guard lock(m_mutex);
    // Inside another transaction the work joins it: the outer one commits or rolls back the whole.
    const auto inside = [this, &work] {
        ++m_depth;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{m_depth};
        return work();
    };
    // The lock is held, so a depth above zero can only come from this same thread. A joined call
    // that fails undoes nothing itself: the outer work must return false too for a rollback.
    if (m_depth > 0)
        return inside();
    // IMMEDIATE takes the write lock at once, so waiting for another connection happens here and
    // not halfway through the work.
    if (!run("BEGIN IMMEDIATE", {}))
        return false;
    if (inside() && run("COMMIT", {}))
        return true;
    // A ROLLBACK that fails would overwrite the message, so the reason for the first failure is
    // put back.
    const auto error = m_lastError;
    run("ROLLBACK", {});
    m_lastError = error;
    return false;
}

std::string Database::lastError() const {
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

bool Database::heldAtOpen(const std::string& table) const {
    return m_tablesAtOpen.count(table) > 0;
}

std::string Database::text(const Value& value) {
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return std::to_string(*i);
    return {};
}

// Reals lose their fraction, so 2.9 gives 2. Text is not parsed: "12" gives 0, as null does.
std::int64_t Database::integer(const Value& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value))
        return std::int64_t(*d);
    return 0;
}

// The caller must hold m_mutex. Only the first statement in sql runs, as the tail is not asked
// for. Rows read before a failing step are dropped, so a result is complete or absent; a statement
// without rows gives an empty list.
std::optional<std::vector<Database::Row>> Database::run(const std::string& sql,
                                                        const std::vector<Value>& params) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        m_lastError = sqlite3_errmsg(m_db);
        return std::nullopt;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (!bindValue(statement, int(i) + 1, params[i])) {
            m_lastError = sqlite3_errmsg(m_db);
            sqlite3_finalize(statement);
            return std::nullopt;
        }
    }
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        Row row;
        const int columns = sqlite3_column_count(statement);
        row.reserve(std::size_t(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(column(statement, c));
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        m_lastError = sqlite3_errmsg(m_db);
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    sqlite3_finalize(statement);
    return rows;
}

} // namespace nolvar::service
