/*
 * Splits patterns and request paths at slashes by the same rule and compares them segment by
 * segment, collecting the named parts.
 */
#include "PathPattern.h"

namespace nolvar::standin {

namespace {

// Empty segments are kept: "/api/me" gives "", "api" and "me", and "/api/me/" gives a fourth,
// empty one, so the two do not match.
std::vector<std::string> splitSegments(const std::string& path) {
    std::vector<std::string> segments;
    std::string::size_type start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        segments.push_back(
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return segments;
        start = slash + 1;
    }
}

} // namespace

PathPattern::PathPattern(const std::string& pattern) : m_segments(splitSegments(pattern)) {}

std::optional<std::map<std::string, std::string>> PathPattern::match(const std::string& path) const {
    const auto segments = splitSegments(path);
    if (segments.size() != m_segments.size())
        return std::nullopt;
    std::map<std::string, std::string> params;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& want = m_segments[i];
        // A lone ":" has no name after it, so it is compared as literal text.
        if (want.size() > 1 && want.front() == ':') {
            if (segments[i].empty())
                return std::nullopt;
            params[want.substr(1)] = segments[i];
        } else if (want != segments[i]) {
            return std::nullopt;
        }
    }
    return params;
}

} // namespace nolvar::standin
