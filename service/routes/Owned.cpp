#include "Owned.h"

#include "../Database.h"
#include "../ServiceApp.h"

namespace nolvar::service {

namespace {

// One query per kind, taking the id and the account, with a row when the account reaches the object.
const char* reachQuery(Owned kind) {
    switch (kind) {
    case Owned::entry:
        return "SELECT 1 FROM brain b JOIN members m ON m.workspace = b.workspace_id "
               "WHERE b.id = ? AND m.account = ?";
    case Owned::chat:
        // Its account's own, and only while the account is still in the chat's workspace.
        return "SELECT 1 FROM chats c JOIN members m ON m.workspace = c.workspace AND m.account = c.account "
               "WHERE c.id = ? AND c.account = ?";
    case Owned::task:
        return "SELECT 1 FROM tasks t JOIN members m ON m.workspace = t.workspace "
               "WHERE t.id = ? AND t.deleted = 0 AND m.account = ?";
    case Owned::person:
        return "SELECT 1 FROM people p JOIN members m ON m.workspace = p.workspace "
               "WHERE p.id = ? AND p.deleted = 0 AND m.account = ?";
    case Owned::event:
        return "SELECT 1 FROM events WHERE id = ? AND removed = 0 AND account = ?";
    }
    return "SELECT 1 WHERE 0";
}

} // namespace

bool reaches(ServiceApp& app, Owned kind, const std::string& id, const std::string& account) {
    const auto rows = app.database().query(reachQuery(kind), {id, account});
    return rows && !rows->empty();
}

bool reached(ServiceApp& app, Owned kind, const httplib::Request& request, httplib::Response& response,
             const char* gone) {
    if (!app.authorised(request, response))
        return false;
    const auto account = app.accountOf(request);
    if (account && reaches(app, kind, request.matches[1], *account))
        return true;
    // Another account's object is answered as a missing one: its existence is not told either.
    ServiceApp::sendError(response, 404, gone);
    return false;
}

std::string inSpacesOf(const std::string& column) {
    return column + " IN (SELECT workspace FROM members WHERE account = ?)";
}

} // namespace nolvar::service
