/*
 * Resolves which workspace an account acts in and its role there, reading the database afresh on
 * each call.
 */
#include "Spaces.h"

#include "../Database.h"
#include "../ServiceApp.h"

#include <httplib.h>

namespace nolvar::service {

namespace {

std::string personalSpace(ServiceApp& app, const std::string& account) {
    const auto rows =
        app.database().query("SELECT w.id FROM workspaces w JOIN members m ON m.workspace = w.id "
                             "WHERE m.account = ? AND w.kind = 'personal' LIMIT 1",
                             {account});
    // A failed query and a missing personal space both give an empty string.
    return rows && !rows->empty() ? Database::text(rows->front()[0]) : std::string();
}

} // namespace

Spaces spacesOf(ServiceApp& app, const std::string& account) {
    Spaces spaces;
    if (const auto rows = app.database().query("SELECT workspace FROM accounts WHERE id = ?", {account});
        rows && !rows->empty())
        spaces.current = Database::text(rows->front()[0]);
    spaces.personal = personalSpace(app, account);
    // With no current workspace stored, both fields name the same space, so code that goes through
    // both may meet it twice.
    if (spaces.current.empty())
        spaces.current = spaces.personal;
    return spaces;
}

std::string spaceOf(ServiceApp& app, const httplib::Request& request, const std::string& account) {
    const std::string named = request.get_header_value("X-Nolvar-Space");
    // The header's value is returned without a membership check; callers look up the role
    // themselves, as the usage route does.
    return named.empty() ? personalSpace(app, account) : named;
}

std::string spaceKeeper(const std::string& column) {
    // The comparison yields 1 for owners, so they sort first, then the lowest rowid: member 3,
    // owner 5, owner 8 gives 5. `column` is pasted in as SQL, so it must never come from a
    // request.
    return "COALESCE((SELECT m.account FROM members m WHERE m.workspace = " + column +
           " ORDER BY m.role = 'owner' DESC, m.rowid LIMIT 1), '" + ServiceApp::localAccount + "')";
}

std::optional<std::string> roleIn(ServiceApp& app, const std::string& space, const std::string& account) {
    const auto rows = app.database().query("SELECT role FROM members WHERE workspace = ? AND account = ?",
                                           {space, account});
    // A failed query also reads as not a member.
    if (!rows || rows->empty())
        return std::nullopt;
    return Database::text(rows->front()[0]);
}

} // namespace nolvar::service
