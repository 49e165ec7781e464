#pragma once

#include "../Database.h"

#include <string>
#include <vector>

namespace nolvar::service {

class ServiceApp;

// A LIKE pattern that finds the words anywhere: "%", "_" and "\" stand for themselves ("\" escapes).
std::string likePattern(const std::string& words);

// Which Brain entries a reader sees: those of the account's personal space and of its current workspace
// (only one of them with `space` "personal" or "workspace"), the current ones or the archived ones, and
// with `words` (when any) in their title or summary. The Brain list and the search both read through it.
struct BrainScope {
    std::string space;
    bool archived = false;
    std::string words;
};

// Appends the condition that `column` names one of the spaces a reader sees (with `space` as in BrainScope),
// beginning with " AND ", to a query, and its values to `params`. What the Brain lists beside its entries
// (projects, briefs) is read in the same spaces.
void appendSpaces(ServiceApp& app, const std::string& account, const std::string& space,
                  const std::string& column, std::string& sql, std::vector<Database::Value>& params);

// Appends the scope's conditions, each beginning with " AND ", to a query of `brain`, and their values to
// `params`.
void appendScope(ServiceApp& app, const std::string& account, const BrainScope& scope, std::string& sql,
                 std::vector<Database::Value>& params);

// The space a new entry is kept in: the personal space when the keep says "personal", else the space the
// header names when the account belongs to it, else the account's current workspace.
std::string keepingSpace(ServiceApp& app, const std::string& account, const std::string& said,
                         const std::string& header);

} // namespace nolvar::service
