/*
 * Builds the SQL conditions that limit Brain queries to the spaces an account sees, and picks the
 * space a new entry goes to. Conditions are added as text with ? marks while their values join
 * params in the same order, so the query must already have its WHERE and params must already hold
 * the values of any earlier marks.
 */
#include "BrainScope.h"

#include "Spaces.h"

namespace nolvar::service {

std::string likePattern(const std::string& words) {
    std::string pattern = "%";
    for (const char c : words) {
        // "50%_a" becomes "%50\%\_a%". Empty words give "%%", which matches any text.
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

void appendSpaces(ServiceApp& app, const std::string& account, const std::string& space,
                  const std::string& column, std::string& sql, std::vector<Database::Value>& params) {
    const Spaces spaces = spacesOf(app, account);
    if (space == "personal") {
        sql += " AND " + column + " = ?";
        params.emplace_back(spaces.personal);
    } else if (space == "workspace") {
        // In the personal space itself there is no workspace to show apart.
        sql += " AND " + column + " = ? AND " + column + " <> ?";
        params.emplace_back(spaces.current);
        params.emplace_back(spaces.personal);
    } else {
        // When the current space is the personal one, the list names it twice, which doubles no
        // rows.
        sql += " AND " + column + " IN (?, ?)";
        params.emplace_back(spaces.personal);
        params.emplace_back(spaces.current);
    }
}

void appendScope(ServiceApp& app, const std::string& account, const BrainScope& scope, std::string& sql,
                 std::vector<Database::Value>& params) {
    appendSpaces(app, account, scope.space, "workspace_id", sql, params);
    sql += scope.archived ? " AND archived_at <> ''" : " AND archived_at = ''";
    if (!scope.words.empty()) {
        sql += " AND (title LIKE ? ESCAPE '\\' OR summary LIKE ? ESCAPE '\\')";
        params.emplace_back(likePattern(scope.words));
        params.emplace_back(likePattern(scope.words));
    }
}

std::string keepingSpace(ServiceApp& app, const std::string& account, const std::string& said,
                         const std::string& header) {
    const Spaces spaces = spacesOf(app, account);
    if (said == "personal")
        return spaces.personal;
    // A header naming a space where the account has no role is passed over without an error.
    if (!header.empty() && roleIn(app, header, account))
        return header;
    return spaces.current;
}

} // namespace nolvar::service
