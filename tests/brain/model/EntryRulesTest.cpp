// The entry page's rules without widgets or requests: lenient flags and lists, the kept-with time label,
// the names offered for voices, follow-ups, page links, the share body and the export request.

#include "brain/model/EntryRules.h"

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::entry;

// A number counts as true when it is not zero, so 2.5 passes and -0 does not. Of the texts, "1"
// and "true" in any case pass, while "yes" does not.
TEST(EntryRules, FlagsAreLenient) {
    const struct {
        const char* json;
        bool expected;
    } cases[] = {{"true", true},     {"1", true},      {"2.5", true}, {"\"1\"", true},  {"\"TRUE\"", true},
                 {"\"True\"", true}, {"false", false}, {"0", false},  {"\"0\"", false}, {"\"yes\"", false},
                 {"null", false},    {"[1]", false},   {"{}", false}, {"-0", false}};
    for (const auto& c : cases)
        EXPECT_EQ(flag(JSON::parse(QByteArray(c.json))), c.expected) << c.json;
    // A key that is absent must read as false too, since callers may look up a flag the reply left
    // out.
    EXPECT_FALSE(flag(JSON::object({})["missing"]));
}

TEST(EntryRules, ListsAreArraysOrTheTextOfOne) {
    EXPECT_EQ(list(JSON::parse(QByteArray(R"([{"id":"a"},{"id":"b"}])"))).size(), 2);
    // JSON built from a QString is a string value holding the text, not a parsed array, so list()
    // has to parse it a second time.
    EXPECT_EQ(list(JSON(QStringLiteral(R"([{"id":"a"}])"))).size(), 1);
    // Text that parses to an object still gives an empty list, the same as the real object below.
    EXPECT_TRUE(list(JSON(QStringLiteral("{\"id\":\"a\"}"))).isEmpty());
    EXPECT_TRUE(list(JSON(QStringLiteral("not json"))).isEmpty());
    EXPECT_TRUE(list(JSON::parse(QByteArray("{\"a\":1}"))).isEmpty());
    EXPECT_TRUE(list(JSON(3)).isEmpty());
    EXPECT_TRUE(list(JSON()).isEmpty());
}

TEST(EntryRules, TrailLabelRoundsHalvesAwayFromZero) {
    const QString entry = QStringLiteral("2025-03-04T09:30:00.000Z");
    // 09:28:30 is 90 seconds early, or -1.5 minutes, which rounds to -2 and reads "2 min before".
    // 09:29:40 rounds to 0, yet its sign still picks "just before"; no difference at all reads
    // "just after". A time without milliseconds gives no label.
    const struct {
        const char* item;
        const char* expected;
    } cases[] = {{"2025-03-04T09:30:29.000Z", "just after"},
                 {"2025-03-04T09:30:30.000Z", "1 min after"},
                 {"2025-03-04T09:28:30.000Z", "2 min before"},
                 {"2025-03-04T09:29:40.000Z", "just before"},
                 {"2025-03-04T09:30:00.000Z", "just after"},
                 {"2025-03-04T09:33:12.250Z", "3 min after"},
                 {"2025-03-04T09:30:30Z", ""},
                 {"yesterday", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(trailLabel(QString::fromUtf8(c.item), entry), QString::fromUtf8(c.expected)) << c.item;
    // The item's time is well formed here, so the empty label comes from the entry's time lacking
    // milliseconds.
    EXPECT_EQ(trailLabel(QStringLiteral("2025-03-04T09:30:30.000Z"), QStringLiteral("2025-03-04T09:30:00Z")),
              "");
}

TEST(EntryRules, VoiceNamesTakeParticipantsThenPeopleOnce) {
    // Semicolon, newline and comma all separate names, and the blank piece after the last comma is
    // dropped.
    const JSON memory = JSON::object({{"participants", " Ana ; Ben\n,Cy , "}});
    // The second "Ben" is dropped as a repeat, but "ana" stays beside "Ana" because names are
    // compared with case.
    EXPECT_EQ(voiceNames(memory, {QStringLiteral("Ben"), QStringLiteral("  Dee  "), QStringLiteral("ana")}),
              (QStringList{"Ana", "Ben", "Cy", "Dee", "ana"}));
    EXPECT_TRUE(voiceNames(JSON::object({}), {}).isEmpty());
}

TEST(EntryRules, FollowUpsAreThePointsNoTaskMatches) {
    const QList<ActionItem> items{{"Send the  deck", "Ana", "", std::nullopt},
                                  {"Book a room", "", "", std::nullopt}};
    // The title differs from the first point in case, inner spacing and a trailing space, and
    // still matches. The bare 3 has no title and must match nothing.
    const QList<JSON> tasks{JSON::object({{"title", "send the deck "}}), JSON(3)};
    const auto open = followUps(items, tasks);
    // Stops the test here on a wrong size, because open[0] below would be out of range on an empty
    // list.
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].task, "Book a room");
    EXPECT_EQ(followUps(items, {}).size(), 2);
}

TEST(EntryRules, PageLinksOpenOnlyWebAddresses) {
    EXPECT_EQ(hostOf("https://www.example.com/a"), "example.com");
    EXPECT_EQ(hostOf("https://docs.www.example.com/"), "docs.example.com");
    EXPECT_EQ(hostOf("not a url at all ::"), "");
    EXPECT_TRUE(openable("https://example.com/page"));
    EXPECT_TRUE(openable("http://example.com"));
    for (const char* address : {"file:///etc/passwd", "tesquaar://seance?start=1", "smb://host/share",
                                "javascript:1", "https://", ""})
        EXPECT_FALSE(openable(QString::fromUtf8(address))) << address;
}

TEST(EntryRules, ShareBodyKeepsOrSetsTheExpiry) {
    // With the last argument false, "keep" is sent as "never"; with it true, as below, "keep" goes
    // through unchanged.
    EXPECT_EQ(shareBody("private", false, "keep", false),
              JSON::object({{"visibility", "private"}, {"transcript", false}, {"expires", "never"}}));
    EXPECT_EQ(shareBody("public", true, "keep", true),
              JSON::object({{"visibility", "public"}, {"transcript", true}, {"expires", "keep"}}));
    EXPECT_EQ(shareBody("public", true, "7", false)["expires"], JSON("7"));
    EXPECT_EQ(expiryChoices(JSON()).first().label, "Never");
    // A null expires_at in an object differs from having no object: the first choice then offers
    // to leave things as they are.
    EXPECT_EQ(expiryChoices(JSON::object({{"expires_at", nullptr}})).first().label, "As it is (never)");
    EXPECT_EQ(expiryChoices(JSON()).size(), 6);
}

TEST(EntryRules, ExportRequests) {
    EXPECT_EQ(ExportRequest::from("export:1:0:md"), (ExportRequest{"1", "0", "md"}));
    EXPECT_EQ(ExportRequest::from("export:0:1:txt")->text(), "export:0:1:txt");
    // A request needs exactly four parts: "export:1:0" has three and "export:1:0:md:x" five.
    // "export::0:md" has four, but its second is empty.
    for (const char* bad : {"export::0:md", "export:1:0", "export:1:0:md:x", "share", "", "export:"})
        EXPECT_FALSE(ExportRequest::from(QString::fromUtf8(bad))) << bad;
}

TEST(EntryRules, ReplacedCounts) {
    // A count sent as text is read as a number, so "2" gives "2 times". Text that is no number, a
    // missing count and a reply that is not an object all read as zero.
    const struct {
        const char* reply;
        const char* expected;
    } cases[] = {{R"({"count":0})", "Nothing matched"},    {"{}", "Nothing matched"},
                 {R"({"count":"x"})", "Nothing matched"},  {R"({"count":1})", "Replaced 1 time"},
                 {R"({"count":"2"})", "Replaced 2 times"}, {"[]", "Nothing matched"}};
    for (const auto& c : cases)
        EXPECT_EQ(replacedText(JSON::parse(QByteArray(c.reply))), QString::fromUtf8(c.expected)) << c.reply;
}
