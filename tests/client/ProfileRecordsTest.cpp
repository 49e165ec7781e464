/*
 * Checks how a profile is built from a service reply: which replies count as a profile at all,
 * what missing or mistyped fields turn into, and what equality looks at. Most tests pass a literal
 * text through JSON::parse and then Me::from or Space::from, and compare the resulting record.
 * Me::from may give nothing, while Space::from always gives a space, falling back to defaults.
 */
#include "client/Me.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

JSON parseProfile(const char* text) {
    return JSON::parse(QByteArray(text));
}

std::optional<Me> me(const char* text) {
    return Me::from(parseProfile(text));
}

// Everything but the id stays at its default, which is what reading an object with just an id
// should give.
Space space(const char* id) {
    Space s;
    s.id = id;
    return s;
}

TEST(MeReading, NeedsAnAccountIdOrEmail) {
    // The account must be an object with a non-empty id or email; a name alone is not enough.
    for (const char* reply : {"{}", R"({"account":null})", R"({"account":"a"})",
                              R"({"account":{"id":"","email":""}})", R"({"account":{"name":"Ana"}})", "[]"})
        EXPECT_FALSE(me(reply)) << reply;
    const std::optional<Me> byEmail = me(R"({"account":{"email":"ana@example.com"}})");
    ASSERT_TRUE(byEmail);
    EXPECT_EQ(byEmail->account.id, "");
    // A numeric id is accepted and kept as text.
    EXPECT_EQ(me(R"({"account":{"id":42}})")->account.id, "42");
}

TEST(MeReading, ReadsTheAccount) {
    // The flags come in loose forms on purpose: 0 reads as false, "True" as true and "3" as the
    // count 3, while analytics stays the text it was.
    const Me::Account account = me(R"({"account":{
        "id":"u1","email":"ana@example.com","name":"Ana Lima","role":"owner","avatar":"a.png","pronouns":"she",
        "craft":"design","improve":0,"show_model":"True","analytics":"yes","shared":"3"}})")
                                    ->account;
    EXPECT_EQ(account, (Me::Account{"u1", "ana@example.com", "Ana Lima", "owner", "a.png", "she", "design",
                                    false, true, "yes", 3}));
    // A Boolean is accepted as a count, true being 1; text that is no number counts as 0.
    EXPECT_EQ(me(R"({"account":{"id":"u","shared":true}})")->account.shared, 1);
    EXPECT_EQ(me(R"({"account":{"id":"u","shared":"many"}})")->account.shared, 0);
}

TEST(MeReading, CurrentWorkspace) {
    // Without "workspace", the first of "workspaces"; with neither, an empty team space.
    const Me fallback =
        *me(R"({"account":{"id":"u"},"workspaces":[{"id":"w1","kind":"personal"},{"id":"w2"}]})");
    EXPECT_EQ(fallback.workspace.id, "w1");
    EXPECT_EQ(fallback.workspace.kind, "personal");
    EXPECT_EQ(me(R"({"account":{"id":"u"},"workspace":null,"workspaces":[{"id":"w1"}]})")->workspace.id,
              "w1");
    EXPECT_EQ(me(R"({"account":{"id":"u"}})")->workspace, Space());
    // Present but not an object: an empty space, no fallback.
    EXPECT_EQ(me(R"({"account":{"id":"u"},"workspace":5,"workspaces":[{"id":"w1"}]})")->workspace, Space());
    EXPECT_EQ(me(R"({"account":{"id":"u"},"workspace":{"id":"w9","name":"Studio"}})")->workspace.name,
              "Studio");
}

TEST(MeReading, ListsKeepTheirElements) {
    // Here the workspaces arrive as a string that itself holds JSON, and are still read as a list.
    // Elements of the wrong kind are not dropped: the 3 becomes an empty space and "x" an empty
    // craft, so positions are kept.
    const Me m = *me(R"({"account":{"id":"u"},"workspaces":"[{\"id\":\"w1\"},3]","previews":["context",""],
        "crafts":[{"id":"c","label":"Design","connect":["figma","",1]},"x"],"welcome":"1","personal":"p"})");
    EXPECT_EQ(m.workspaces, (QList<Space>{space("w1"), Space()}));
    EXPECT_EQ(m.workspaces[1].kind, "team");
    EXPECT_EQ(m.previews, (QStringList{"context", ""}));
    EXPECT_EQ(m.crafts, (QList<Craft>{{"c", "Design", {"figma", "", "1"}}, {}}));
    EXPECT_TRUE(m.welcome);
    EXPECT_EQ(m.personal, "p");
}

TEST(SpaceReading, KindFallsBackToTeam) {
    EXPECT_EQ(Space::from(parseProfile(R"({"id":"s","kind":""})")).kind, "team");
    EXPECT_EQ(Space::from(parseProfile(R"({"id":"s"})")).kind, "team");
    EXPECT_EQ(
        Space::from(parseProfile(R"({"id":"s","name":"A","kind":"personal","handle":"a","logo":"l","role":"r"})")),
        (Space{"s", "A", "personal", "a", "l", "r"}));
    // The set relies on equal spaces hashing equally, so the two made from "a" count once.
    EXPECT_EQ(QSet<Space>({space("a"), space("a"), space("b")}).size(), 2);
}

TEST(MeEquality, ComparesTheDocumentAlone) {
    // The same pairs in another order make the same profile.
    EXPECT_EQ(*me(R"({"account":{"id":"u","name":"A"},"x":1})"),
              *me(R"({"x":1,"account":{"name":"A","id":"u"}})"));
    // A key that no field reads still tells two profiles apart.
    EXPECT_NE(*me(R"({"account":{"id":"u"},"x":1})"), *me(R"({"account":{"id":"u"},"x":2})"));
    // The cache: the raw document read again gives an equal profile.
    const Me m = *me(R"({"account":{"id":"u"},"workspaces":[{"id":"w"}]})");
    EXPECT_EQ(*Me::from(JSON::parse(m.raw.encoded())), m);
}

TEST(FirstName, SplitsAtSpacesOnly) {
    const auto first = [](const char* name) {
        Me::Account account;
        account.name = name;
        return account.firstName();
    };
    EXPECT_EQ(first("Ana Lima"), "Ana");
    EXPECT_EQ(first("  Ana  "), "Ana");
    EXPECT_EQ(first(""), "");
    EXPECT_EQ(first("   "), "");
    // Tabs and line breaks are part of the name: "Ana\nLima Rosa" is cut at its one space and
    // gives "Ana\nLima".
    EXPECT_EQ(first("Ana\tLima"), "Ana\tLima");
    EXPECT_EQ(first("Ana\nLima Rosa"), "Ana\nLima");
}

} // namespace
