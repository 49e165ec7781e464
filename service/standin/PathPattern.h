#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nolvar::standin {

// A request path pattern: segments that must be equal, and ":name" segments that take any one non-empty
// segment. Paths are compared as sent, before percent-decoding, so an encoded "/" stays inside its segment.
class PathPattern {
public:
    explicit PathPattern(const std::string& pattern);

    // The values of the ":name" segments when the path matches.
    std::optional<std::map<std::string, std::string>> match(const std::string& path) const;

private:
    std::vector<std::string> m_segments;
};

} // namespace nolvar::standin
