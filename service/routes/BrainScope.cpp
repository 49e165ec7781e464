#include "BrainScope.h"

#include "Spaces.h"

namespace nolvar::service {

std::string likePattern(const std::string& words) {
    std::string pattern = "%";
    for (const char c : words) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

void appendScope(ServiceApp& app, const std::string& account, const BrainScope& scope, std::string& sql,
                 std::vector<Database::Value>& params) {
    const Spaces spaces = spacesOf(app, account);
    if (scope.space == "personal") {
        sql += " AND workspace_id = ?";
        params.emplace_back(spaces.personal);
    } else if (scope.space == "workspace") {
        // In the personal space itself there is no workspace to show apart.
        sql += " AND workspace_id = ? AND workspace_id <> ?";
        params.emplace_back(spaces.current);
        params.emplace_back(spaces.personal);
    } else {
        sql += " AND workspace_id IN (?, ?)";
        params.emplace_back(spaces.personal);
        params.emplace_back(spaces.current);
    }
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
    if (!header.empty() && roleIn(app, header, account))
        return header;
    return spaces.current;
}

} // namespace nolvar::service
