#pragma once

#include <httplib.h>

#include <string>

namespace nolvar::service {

class ServiceApp;

// The kinds of object a path names by its id. Entries, tasks and people belong to a space and are seen by
// its members; chats and events are their account's own.
enum class Owned { entry, chat, task, person, event };

// Whether the account may reach the object: it lies in one of the account's spaces, or is the account's own.
bool reaches(ServiceApp& app, Owned kind, const std::string& id, const std::string& account);

// For a path whose first parameter names an object of `kind`: whether the caller is signed in and reaches
// the object. Otherwise the reply is filled (401, or 404 with `gone` as if the object did not exist) and the
// handler is to change nothing. Every path that takes such an id asks this first.
bool reached(ServiceApp& app, Owned kind, const httplib::Request& request, httplib::Response& response,
             const char* gone = "Not found");

// The condition that a row's space column (as `column`) is one of the account's spaces; one value to bind.
std::string inSpacesOf(const std::string& column);

} // namespace nolvar::service
