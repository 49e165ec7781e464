/*
 * Builds the service's JSON replies as plain text: a profile that varies by role, previews,
 * welcome flag and name, and a fixed list of recent chats.
 */
#pragma once

#include <string>

namespace nolvar::test {

// A profile reply: two workspaces, the given role and previews.
inline std::string shellProfile(const std::string& role = "member", const std::string& previews = "[]",
                                bool welcome = false, const std::string& name = "Ada Lovelace") {
    // The arguments are spliced in unescaped: role and name must hold no quote or backslash, and
    // previews must be a JSON value itself, such as [].
    return R"({"account":{"id":"acc-1","email":"ada@example.com","name":")" + name + R"(","role":")" + role +
           R"(","analytics":"yes","craft":"design"},"crafts":[{"id":"design","connect":["slack","notion"]}],)"
           R"("welcome":)" +
           (welcome ? std::string("true") : std::string("false")) + R"(,"personal":"p1","previews":)" +
           previews +
           R"(,"workspace":{"id":"w1","name":"Personal","kind":"personal"},)"
           R"("workspaces":[{"id":"w1","name":"Personal","kind":"personal"},{"id":"w2","name":"Studio Team"}]})";
}

// Only the first chat has an updated_at, so readers meet both forms.
inline const std::string shellRecents =
    R"({"chats":[{"id":"c1","title":"Quarterly plan","updated_at":"2020-03-01T09:00:00Z"},)"
    R"({"id":"c2","title":"Launch notes"}]})";

} // namespace nolvar::test
