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

// The account's role in the space; none when it is not a member.
std::optional<std::string> roleIn(ServiceApp& app, const std::string& space, const std::string& account);

} // namespace nolvar::service
