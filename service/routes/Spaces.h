#pragma once

#include <optional>
#include <string>

namespace httplib {
struct Request;
}

namespace nolvar::service {

class ServiceApp;

// The account's current workspace and its personal space: the two whose tasks and people it sees.
struct Spaces {
    std::string current;
    std::string personal;
};

Spaces spacesOf(ServiceApp& app, const std::string& account);

// The space a request names, or the account's personal space when it names none.
std::string spaceOf(ServiceApp& app, const httplib::Request& request, const std::string& account);

// For a row kept before its account was recorded, as an SQL expression: the account it belongs to, of the
// space that `column` names. A personal space's own account; a team space's first owner (else its first
// member), who could read the row then; the local account when the space has no members.
std::string spaceKeeper(const std::string& column);

// The account's role in the space; none when it is not a member.
std::optional<std::string> roleIn(ServiceApp& app, const std::string& space, const std::string& account);

} // namespace nolvar::service
